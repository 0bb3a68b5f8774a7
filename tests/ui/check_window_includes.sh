#!/bin/sh
# The main window includes its pages, and no page includes the window (ui/main_window.h or its
# form's ui_main_window.h): a page sees the frame through ui/page_frame.h. Only the window itself
# includes it.
# usage: check_window_includes.sh <the ui folder>
cd "$1" || exit 2
found=$(grep -l -E '#include "(ui/main_window\.h|ui_main_window\.h)"' -- *.cpp *.h |
        grep -v -x -E 'main_window\.(cpp|h)')
if [ -n "$found" ]; then
    echo "These files of ui/ include the main window:" $found
    exit 1
fi
