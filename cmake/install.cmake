# Installation: the library with its SONAME links (component Runtime); the headers, the Fortran
# interfaces, a CMake package (find_package(tobrix) gives tobrix::tobrix) and a pkg-config file
# (Development); tobrix-run (Tools, installed by tools/run). The Debian packages follow the
# components: libtobrix0, libtobrix-dev, tobrix-run.
include(CMakePackageConfigHelpers)

install(TARGETS tobrix EXPORT tobrixTargets
        LIBRARY DESTINATION ${TOBRIX_INSTALL_LIBDIR}
                COMPONENT Runtime
                NAMELINK_COMPONENT Development
        INCLUDES DESTINATION ${TOBRIX_INSTALL_INCLUDEDIR})
install(FILES include/tobrix/tobrix.h include/tobrix/host.h
              ${PROJECT_BINARY_DIR}/include/tobrix/version.h
              fortran/tobrix.f90 fortran/tobrix_host.f90
        DESTINATION ${TOBRIX_INSTALL_INCLUDEDIR}/tobrix
        COMPONENT Development)

set(TOBRIX_CMAKE_DIR ${TOBRIX_INSTALL_LIBDIR}/cmake/tobrix)
install(EXPORT tobrixTargets NAMESPACE tobrix:: DESTINATION ${TOBRIX_CMAKE_DIR}
        COMPONENT Development)
configure_package_config_file(cmake/tobrixConfig.cmake.in
    ${PROJECT_BINARY_DIR}/tobrixConfig.cmake INSTALL_DESTINATION ${TOBRIX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tobrixConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tobrixConfig.cmake
              ${PROJECT_BINARY_DIR}/tobrixConfigVersion.cmake
        DESTINATION ${TOBRIX_CMAKE_DIR}
        COMPONENT Development)

# tobrix.pc is written when it is installed, from the prefix of that install (cmake --install
# --prefix may change it), with plain absolute paths; a DESTDIR is not part of them, as it is not
# part of where the files will live. A library directory that the linker does not search by
# itself gets an rpath, so that a consumer runs without LD_LIBRARY_PATH.
install(CODE "
    set(TOBRIX_PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/tobrix.pc.in\")
    set(TOBRIX_PC_OUTPUT \"${PROJECT_BINARY_DIR}/pkgconfig/tobrix.pc\")
    set(TOBRIX_PC_LIBDIR \"${TOBRIX_INSTALL_LIBDIR}\")
    set(TOBRIX_PC_INCLUDEDIR \"${TOBRIX_INSTALL_INCLUDEDIR}\")
    set(TOBRIX_PC_SYSTEM_DIRS \"${CMAKE_C_IMPLICIT_LINK_DIRECTORIES}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    set(PROJECT_DESCRIPTION \"${PROJECT_DESCRIPTION}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/write_pc.cmake\")
    file(INSTALL DESTINATION \"\${TOBRIX_PC_INSTALL_DIR}\" TYPE FILE FILES \"\${TOBRIX_PC_OUTPUT}\")
" COMPONENT Development)

# The packages are a top-level build's: a project that embeds tobrix keeps its own CPack settings.
if(PROJECT_IS_TOP_LEVEL)
    include(cmake/debian.cmake)
endif()
