cmake_minimum_required(VERSION 3.22)

# Checks that every source file of a layer folder (its subfolders too) includes headers only of
# its own folder and of the folders it declares it uses, however the include is spelt:
# "folder/x.h", <folder/x.h>, or a relative "../folder/x.h". Run as a script:
#   cmake -DSOURCE_DIR=<project> -DGRAPH="a=;b=a;c=a,b" -P <this>
# GRAPH gives each layer folder and, after "=", the folders it uses, comma-separated.

set(layers "")

foreach(entry IN LISTS GRAPH)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 layer)
    list(LENGTH parts count)
    set(uses_${layer} "")

    if(count GREATER 1)
        list(GET parts 1 used)
        string(REPLACE "," ";" uses_${layer} "${used}")
    endif()

    list(APPEND layers ${layer})
endforeach()

set(violations "")

foreach(layer IN LISTS layers)
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")

    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
        get_filename_component(source_folder "${source}" DIRECTORY)

        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" included "${line}")

            # A relative include names the folder it lands in; any other is read from the
            # project's root, where every layer's headers are found.
            if(included MATCHES "^\\.\\.?/")
                get_filename_component(target "${source_folder}/${included}" ABSOLUTE)
                file(RELATIVE_PATH included "${SOURCE_DIR}" "${target}")
            endif()

            if(NOT included MATCHES "^([A-Za-z_]+)/")
                continue()
            endif()

            set(used "${CMAKE_MATCH_1}")
            list(FIND layers "${used}" is_layer)

            if(is_layer LESS 0 OR used STREQUAL layer)
                continue()
            endif()

            list(FIND uses_${layer} "${used}" declared)

            if(declared LESS 0)
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
                string(STRIP "${line}" line)
                string(APPEND violations "  ${shown}: ${line} (${layer} does not use ${used})\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "Includes of folders a layer does not declare it uses (each layer's USES in its CMakeLists.txt):\n${violations}")
endif()
