cmake_minimum_required(VERSION 3.22)

# The include check against a small tree of its own: "low", and "high" which uses it, and "other"
# which high does not use. Each spelling of an include of "other" from high must stop the check;
# includes of high's own folder, of low, and of system headers must pass.
#   cmake -DCHECK=<CheckLayerUses.cmake> -DWORK=<scratch folder> -P <this>

set(graph "low=;other=;high=low")

function(check_tree expect_failure description)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} "-DGRAPH=${graph}" -P ${CHECK}
                    RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_QUIET)

    if(expect_failure AND result EQUAL 0)
        message(FATAL_ERROR "not refused: ${description}")
    elseif(NOT expect_failure AND NOT result EQUAL 0)
        message(FATAL_ERROR "refused: ${description}\n${output}")
    elseif(expect_failure AND NOT output MATCHES "high/sub/source.cpp: .*\\(high does not use other\\)")
        message(FATAL_ERROR "refused without naming the line: ${description}\n${output}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/low/low.h "#pragma once\n")
file(WRITE ${WORK}/other/other.h "#pragma once\n")
file(WRITE ${WORK}/high/high.h "#pragma once\n")

file(WRITE ${WORK}/high/sub/source.cpp "#include \"high/high.h\"\n#include \"../high.h\"\n#include <low/low.h>\n#include \"../../low/low.h\"\n#include <vector>\n")
check_tree(FALSE "own folder, a used folder, a system header")

foreach(spelling "#include \"other/other.h\"" "#include <other/other.h>" "#include \"../../other/other.h\"" "  #  include<other/other.h>")
    file(WRITE ${WORK}/high/sub/source.cpp "${spelling}\n")
    check_tree(TRUE "${spelling}")
endforeach()

file(REMOVE_RECURSE ${WORK})
