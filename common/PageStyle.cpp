#include "PageStyle.h"

namespace quorvella
{

const char* pageBaseStyle()
{
    return R"CSS(:root { --passed: #1d7a43; --warning: #8a5a00; --failed: #b3261e; --skipped: #5b6472;
        --text: #1e2530; --muted: #5b6472; --rule: #d5dbe3; --panel: #f4f6f9; --accent: #2f6bff; }
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; }
body { margin: 0 auto; max-width: 1240px; padding: 16px; color: var(--text); background: #fff;
       font: 15px/1.45 "DejaVu Sans", system-ui, sans-serif; overflow-wrap: anywhere; }
button { font: inherit; padding: 4px 12px; border: 1px solid var(--rule); border-radius: 6px; background: var(--panel);
         color: var(--text); cursor: pointer; }
button[aria-pressed=true] { background: var(--accent); border-color: var(--accent); color: #fff; }
button:focus-visible { outline: 3px solid var(--accent); outline-offset: 2px; }
)CSS";
}

} // namespace quorvella
