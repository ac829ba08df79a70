# The HEIC test makes its own photos with the decoder library, which the
# program itself only loads at run time.
pkg_check_modules(HEIF_ENCODER REQUIRED IMPORTED_TARGET libheif)
target_link_libraries(heic_to_jpeg_test PRIVATE PkgConfig::HEIF_ENCODER)
