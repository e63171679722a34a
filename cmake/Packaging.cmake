# What `cmake --install` puts where (all of it the "harness" component), and the Debian package
# CPack makes of it: quorvella-harness_VERSION_ARCH.deb, its library dependencies computed by
# dpkg-shlibdeps. The harness finds its stand-in module beside itself in a build folder and in
# lib/quorvella-harness/ beside its bin/ when installed.

install(TARGETS quorvella-harness RUNTIME DESTINATION bin COMPONENT harness)
install(TARGETS quorvella-vst3-shim LIBRARY DESTINATION lib/quorvella-harness COMPONENT harness)
install(FILES ${QUORVELLA_MANUAL_PAGE}.gz DESTINATION share/man/man1 COMPONENT harness)
install(FILES ${QUORVELLA_BASH_COMPLETION} DESTINATION share/bash-completion/completions RENAME quorvella-harness COMPONENT harness)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/quorvella-harness COMPONENT harness)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/schemas/ DESTINATION share/quorvella-harness/schemas COMPONENT harness)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvella-harness)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvella Test Harness developers <harness@quorvella.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "host an instrument plugin and render, check, compare and batch it")
set(CPACK_PACKAGE_DESCRIPTION "Hosts one VST3 or LV2 instrument plugin and exercises it for people and automated test agents: offline renders to WAV files and metrics, comparisons with a reference, a live render through its audio engine, a check suite that judges the instrument, batches of renders in worker processes, and a window with the instrument's editor.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Live audio goes through a JACK server; the window sets its text in DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "jackd2, fonts-dejavu-core")
# The harness's own files only: not what the frameworks it builds would install.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};harness;/")
include(CPack)
