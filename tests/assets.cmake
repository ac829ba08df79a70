# A small asset table built from tests/fixtures/site for the lookup tests.
set(FIXTURE_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/fixture_assets.cpp)
set(FIXTURE_ASSETS_ASM ${CMAKE_BINARY_DIR}/generated/fixture_assets.S)
file(GLOB_RECURSE FIXTURE_SITE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/site/*)
add_custom_command(
  OUTPUT ${FIXTURE_ASSETS_CPP} ${FIXTURE_ASSETS_ASM}
  COMMAND asset_table_gen ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/site ${FIXTURE_ASSETS_CPP} fixture_assets
  DEPENDS asset_table_gen ${FIXTURE_SITE_FILES})
target_sources(assets_test PRIVATE ${FIXTURE_ASSETS_CPP} ${FIXTURE_ASSETS_ASM})
