# The Debian package, built from this build and checked with lintian and
# appstreamcli (packaging/check-package.sh). It packs the program binary, so
# it runs once the whole build is done, as every CTest run is.
add_test(NAME debian_package COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/check-package.sh ${CMAKE_BINARY_DIR})
set_tests_properties(debian_package PROPERTIES TIMEOUT 300)
