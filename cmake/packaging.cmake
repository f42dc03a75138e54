# The Debian package: `cpack -G DEB` in a build folder makes
# morvesta_<version>_<arch>.deb of what `cmake --install` puts in place.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvesta)
set(CPACK_PACKAGE_VENDOR "Morvesta")
set(CPACK_PACKAGE_CONTACT "Morvesta maintainers <morvesta@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Binomial distribution with tossed coins, for the classroom")
set(CPACK_PACKAGE_DESCRIPTION
    "Morvesta tosses up to ten coins again and again, shows each toss with its
coins and a sound, and tallies how many heads came up, so that the binomial
distribution grows on the screen. Its window is in Japanese.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (from dpkg-dev, which build-essential brings) names every
# shared library the program links, with its version; the first list names
# what it cannot see: Qt's X11 platform plugin, which Qt loads at run time,
# and the Japanese font of the tally.
set(run_time_only "qt6-qpa-plugins, fonts-ipafont-gothic")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${run_time_only}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6, libqt6gui6, libqt6core6, libsndfile1, libpulse0, ${run_time_only}")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")

include(CPack)
