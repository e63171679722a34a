#pragma once

namespace quorvella
{

/** The batch page's own style sheet, after the pages' head and button styles
    (common/PageStyle.h): the summary, the status filter and a table of jobs, each status in a
    colour of its own beside its word, the table scrolling sideways inside its wrapper on a narrow
    screen. */
const char* batchPageStyle();

/** The batch page's script. It reads the jobs from the page's JSON element and shows them a page
    of 200 rows at a time, building only those rows: the columns' heads are buttons that sort the
    whole list by their column (again: the other way; a job without the figure last either way,
    ties in the jobs file's order), "Failed first" (the default) orders by status — crashed, hung,
    failed, differs, rendered — then line, the status buttons filter it, page buttons turn the
    pages, and a job's button opens its row to its messages, options, output files (links relative
    to the page) and plot. The address's fragment names a view (#sort=seconds&dir=desc&show=failed
    &page=2&open=ID&open=ID2, the opened jobs' page shown when no page is named), taken through
    the same functions the buttons call. The body is marked with the view (data-sort, data-dir,
    data-show, data-page, data-pages, data-shown), data-script="ran" once the script has run
    (data-script-error="..." when it threw) and data-load-ms, the time from the page's start to
    the end of its first view. */
const char* batchPageScript();

} // namespace quorvella
