# Debian packages (cpack -G DEB from a build configured with the prefix /usr), one per install
# component: libtobrix0 (the library; the SONAME's number in its name), libtobrix-dev (headers,
# Fortran interfaces, CMake and pkg-config files) and tobrix-run (the driver).
set(TOBRIX_DEB_RUNTIME libtobrix${PROJECT_VERSION_MAJOR})
set(TOBRIX_DEB_DEVELOPMENT libtobrix-dev)
set(TOBRIX_DEB_TOOLS tobrix-run)

# Each package carries its copyright file and changelog, as Debian asks; they are installed only
# when packaging (cpack installs every component by name).
file(READ ${PROJECT_SOURCE_DIR}/packaging/debian/copyright TOBRIX_DEB_COPYRIGHT)
string(TIMESTAMP TOBRIX_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(TOBRIX_DEB_MAINTAINER "tobrix developers <tobrix@example.org>")
foreach(component Runtime Development Tools)
    string(TOUPPER ${component} upper)
    set(package ${TOBRIX_DEB_${upper}})
    set(doc ${PROJECT_BINARY_DIR}/debian/${package})
    file(MAKE_DIRECTORY ${doc})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${doc}/changelog @ONLY)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
    install(CODE "execute_process(COMMAND gzip -9nf -k \"${doc}/changelog\")
                  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}\"
                       TYPE FILE PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
                       FILES \"${doc}/changelog.gz\")"
            COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_PACKAGE_NAME tobrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package has its own summary, the first line of its description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_CONTACT "${TOBRIX_DEB_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
if(TOBRIX_BUILD_TOOLS)
    list(APPEND CPACK_COMPONENTS_ALL Tools)
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOBRIX_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${TOBRIX_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "electrolyte model parameter preparation - shared library
The routines that a chemical-process property host loads to prepare the
parameters of its electrolyte activity-coefficient models: they fill in what
the user did not give, make pair parameters symmetric and report suspicious
values through the host's messages.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${TOBRIX_DEB_DEVELOPMENT})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "electrolyte model parameter preparation - development files
The C and C++ headers of the routines and of the host symbols they need, with
their minimum sizes; the Fortran interfaces of both; the CMake package and the
pkg-config file.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${TOBRIX_DEB_TOOLS})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION science)
set(CPACK_COMPONENT_TOOLS_DEPENDS Runtime)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "electrolyte model parameter preparation on case files
tobrix-run loads the library as a host does, lays out the host's blocks from a
case file, calls the routines the case names and reports every warning and
changed value, with where each value came from.")

include(CPack)
