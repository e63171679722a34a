#pragma once

#include "CheckSuite.h"

namespace quorvella
{

/** A check, declared once, in a source of its own under check/checks/: the suite's runner,
    --check-only=, --help, README's check table (held to it by a test) and the report all take it
    from here. */
struct CheckDeclaration
{
    const char* name;
    int position;           // where it runs in the suite and stands in its lists: lower first
    int runsFrom;           // the lowest level it runs at
    CheckNeeds needs;
    const char* passesWhen; // one line for --help
    CheckResult (*run) (const InstanceMaker&, int level);
};

/** A static object of this type in a check's source adds the check to the suite. */
class CheckRegistration
{
public:
    explicit CheckRegistration (const CheckDeclaration&);
};

/** Every declared check, in the suite's order. */
const std::vector<CheckDeclaration>& declaredChecks();

} // namespace quorvella
