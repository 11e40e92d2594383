# Writes tobrix.pc at install time, for the prefix of that install. Set by the install rule:
# TOBRIX_PC_TEMPLATE, TOBRIX_PC_OUTPUT, TOBRIX_PC_LIBDIR and TOBRIX_PC_INCLUDEDIR (relative to the
# prefix, or absolute), TOBRIX_PC_SYSTEM_DIRS (the linker's own search directories),
# PROJECT_VERSION, PROJECT_DESCRIPTION. Sets TOBRIX_PC_INSTALL_DIR, where the file goes.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")

# pkg-config variables as the file writes them, and the absolute paths they stand for.
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${TOBRIX_PC_${dir}}")
        cmake_path(SET full NORMALIZE "${TOBRIX_PC_${dir}}")
        set(TOBRIX_PC_${dir}_VALUE "${full}")
    else()
        cmake_path(APPEND prefix "${TOBRIX_PC_${dir}}" OUTPUT_VARIABLE full)
        cmake_path(NORMAL_PATH full)
        set(TOBRIX_PC_${dir}_VALUE "\${prefix}/${TOBRIX_PC_${dir}}")
    endif()
    string(REGEX REPLACE "(.)/$" "\\1" full "${full}")
    set(TOBRIX_PC_${dir}_FULL "${full}")
endforeach()
set(TOBRIX_PC_PREFIX "${prefix}")

set(TOBRIX_PC_RPATH "")
if(NOT TOBRIX_PC_LIBDIR_FULL IN_LIST TOBRIX_PC_SYSTEM_DIRS)
    set(TOBRIX_PC_RPATH " -Wl,-rpath,\${libdir}")
endif()

configure_file("${TOBRIX_PC_TEMPLATE}" "${TOBRIX_PC_OUTPUT}" @ONLY)
set(TOBRIX_PC_INSTALL_DIR "${TOBRIX_PC_LIBDIR_FULL}/pkgconfig")
cmake_policy(POP)
