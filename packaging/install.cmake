# What `cmake --install` puts in place besides the program (src/ installs
# the executable into bin/), and the Debian package built from it with
# `cpack -G DEB` in the build directory.

set(_packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(_icon_name net.halvoren.desktop.app.client)

install(FILES ${_packaging_dir}/halvoren.desktop DESTINATION share/applications)
install(FILES ${_packaging_dir}/${_icon_name}.metainfo.xml DESTINATION share/metainfo)
# The smaller sizes are ImageMagick reductions of the 256 px drawing
# (convert 256x256.png -filter Lanczos -resize NxN -strip PNG32:NxN.png), so
# panels and menus need not scale the large one down themselves.
foreach(_size 16 22 24 32 48 64 128 256)
  install(FILES ${_packaging_dir}/icons/${_size}x${_size}.png
          DESTINATION share/icons/hicolor/${_size}x${_size}/apps
          RENAME ${_icon_name}.png)
endforeach()

# Debian wants the licences, a compressed changelog and a manual page in the
# package (gzip -9n: no name or time stamp, so the same text always gives
# the same bytes).
set(_doc_dir share/doc/halvoren-app-desktop)
set(_gzipped)
foreach(_text changelog halvoren.1)
  set(_gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/${_text}.gz)
  add_custom_command(
    OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${_packaging_dir}/debian/${_text} ${_gz}
    DEPENDS ${_packaging_dir}/debian/${_text}
    VERBATIM)
  list(APPEND _gzipped ${_gz})
endforeach()
add_custom_target(package_texts ALL DEPENDS ${_gzipped})
install(FILES ${_packaging_dir}/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${_doc_dir})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/halvoren.1.gz DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvoren-app-desktop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Halvoren")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Halvoren desktop messenger")
# Debian's description lines keep within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "Chat, calls and meetings with your workspaces,\nin a desktop window and the tray.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# halvoren-app-desktop_<version>_<arch>.deb, the name the update server uses.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Halvoren maintainers <maintainers@halvoren.net>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://halvoren.net)
# The libraries the program links come from dpkg-shlibdeps, with the versions
# their symbols need. By hand: what is loaded only at run time, the HEIC
# decoder (dlopen) and the GStreamer elements of calls and media.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libheif1 (>= 1.15), gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, \
gstreamer1.0-libav, gstreamer1.0-nice, gstreamer1.0-pipewire")
include(CPack)
