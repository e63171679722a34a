#pragma once

#include <string>
#include <sys/types.h>

namespace quorvella::test
{

/** A private X display (Xvfb, 1920 × 1080 × 24, no window manager) on a free display number,
    stopped when the object goes. */
class XvfbServer
{
public:
    XvfbServer();
    ~XvfbServer();

    bool isRunning() const              { return pid > 0; }
    const std::string& display() const  { return displayName; }

private:
    std::string displayName;
    pid_t pid = -1;
};

} // namespace quorvella::test
