#pragma once

#include "CheckSuite.h"

namespace quorvella
{

/** A check, declared once, in a source of its own under check/checks/, and named once more in
    the suite's order (suiteOrder): the suite's runner, --check-only=, --help, README's check
    table (held to it by a test) and the report all take it from here. */
struct CheckDeclaration
{
    const char* name;
    int runsFrom;           // the lowest level it runs at
    CheckNeeds needs;
    const char* passesWhen; // one line for --help

    /** The check itself. The result it returns is named by the runner, after this declaration:
        the check leaves its name empty. */
    CheckResult (*run) (const InstanceMaker&, int level);
};

/** A static object of this type in a check's source adds the check to the suite. */
class CheckRegistration
{
public:
    explicit CheckRegistration (const CheckDeclaration&);
};

/** Every declared check, in the suite's order (any that the order leaves out after the others,
    which registerFaults names). Read once the program's static objects are made. */
const std::vector<CheckDeclaration>& declaredChecks();

/** What is wrong with declared checks against an order of their names, one line each: a name
    declared more than once, a declared check the order leaves out, a name the order holds more
    than once, and one it holds that no check declares. None when the order holds each declared
    check once and nothing else. */
juce::StringArray registerFaults (const std::vector<CheckDeclaration>& declared, const juce::StringArray& order);

/** registerFaults of the program's own checks against the suite's order: the suite refuses to run
    while there is any. */
juce::StringArray suiteRegisterFaults();

/** Runs a declared check on fresh instances at a level: a check that does not run at the level,
    or needs what the plugin does not take, is skipped. The result, the skipped one too, carries
    the declaration's name; one that is not applicable has its figures led by NAME: "not
    applicable". */
CheckResult runDeclaredCheck (const CheckDeclaration&, const InstanceMaker&, int level, PluginTraits);

} // namespace quorvella
