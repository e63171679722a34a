#pragma once

namespace quorvella::platform
{

/** While it lives, what this process writes to its standard error (file descriptor 2, and the C
    library's stream on it) goes nowhere; the stream it had comes back when it goes. For a library
    call that reports to standard error what the harness has no use for. One at a time, on the
    thread that alone prints meanwhile. */
class QuietStandardError
{
public:
    QuietStandardError();
    ~QuietStandardError();

    QuietStandardError (const QuietStandardError&) = delete;
    QuietStandardError& operator= (const QuietStandardError&) = delete;

private:
    int saved = -1;
};

} // namespace quorvella::platform
