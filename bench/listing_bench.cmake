# Listing reader benchmarks; bench/listing_bench.sh runs them against the server kit.
find_package(benchmark REQUIRED)
add_executable(listing_parse_bench ${CMAKE_CURRENT_LIST_DIR}/listing_parse_bench.cpp)
target_link_libraries(listing_parse_bench PRIVATE voradoriva_core benchmark::benchmark voradoriva_options)
add_executable(listing_download_bench ${CMAKE_CURRENT_LIST_DIR}/listing_download_bench.cpp)
target_link_libraries(listing_download_bench PRIVATE voradoriva_net voradoriva_core voradoriva_options)
