# The HEIC test makes its own photos with the decoder library, which the
# program itself only loads at run time.
target_link_libraries(heic_to_jpeg_test PRIVATE PkgConfig::HEIF)
