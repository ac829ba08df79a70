# What `cmake --install` puts in place besides the program (src/ installs
# the executable into bin/), and the Debian package built from it with
# `cpack -G DEB` in the build directory.

set(_packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(_icon_name net.halvoren.desktop.app.client)

install(FILES ${_packaging_dir}/halvoren.desktop DESTINATION share/applications)
foreach(_size 32 128 256)
  install(FILES ${_packaging_dir}/icons/${_size}x${_size}.png
          DESTINATION share/icons/hicolor/${_size}x${_size}/apps
          RENAME ${_icon_name}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvoren-app-desktop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Halvoren")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Halvoren desktop messenger")
set(CPACK_PACKAGE_DESCRIPTION "Chat, calls and meetings with your workspaces, in a desktop window and the tray.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# halvoren-app-desktop_<version>_<arch>.deb, the name the update server uses.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Halvoren maintainers <maintainers@halvoren.net>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://halvoren.net)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libgtk-3-0, libwebkit2gtk-4.1-0, libsoup-3.0-0, libsqlite3-0, libsecret-1-0, libsodium23, libbrotli1, libheif1, \
gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav, \
gstreamer1.0-nice, gstreamer1.0-pipewire, libgstreamer1.0-0, libgstreamer-plugins-base1.0-0, \
libgstreamer-plugins-bad1.0-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libayatana-appindicator3-1)
include(CPack)
