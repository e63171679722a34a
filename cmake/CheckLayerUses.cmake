# Checks that every source file of a layer folder includes only headers of its own folder and of
# the folders below it. Run as a script: cmake -DSOURCE_DIR=<project> -DLAYERS="a;b;..." -P <this>.
# LAYERS lists the folders from the bottom up.

set(violations "")
list(LENGTH LAYERS layer_count)

foreach(layer IN LISTS LAYERS)
    list(FIND LAYERS ${layer} rank)
    file(GLOB sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")

    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[A-Za-z_]+/")

        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([A-Za-z_]+)/.*$" "\\1" used "${line}")
            list(FIND LAYERS ${used} used_rank)

            if(used_rank LESS 0 OR used STREQUAL layer)
                continue()
            endif()

            if(NOT used_rank LESS rank)
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
                string(STRIP "${line}" line)
                string(APPEND violations "  ${shown}: ${line} (${layer} may not use ${used})\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "Includes against the layer order (bottom up: ${LAYERS}):\n${violations}")
endif()
