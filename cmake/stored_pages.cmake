# Builds the page (ui/) with Vite and compiles every file of the build, Brotli-compressed, into
# `target` as the table behind meme::stored_page_table().
function(meme_add_stored_pages target)
  set(ui ${PROJECT_SOURCE_DIR}/ui)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/stored_pages)
  find_program(MEME_NPM npm REQUIRED)
  find_program(MEME_BROTLI brotli REQUIRED)

  # The page's own files; node_modules and earlier builds are not sources.
  file(GLOB top LIST_DIRECTORIES true CONFIGURE_DEPENDS ${ui}/*)
  set(sources "")
  foreach(entry IN LISTS top)
    get_filename_component(name ${entry} NAME)
    if(name MATCHES "^(node_modules|dist)$")
      continue()
    elseif(IS_DIRECTORY ${entry})
      file(GLOB_RECURSE files CONFIGURE_DEPENDS ${entry}/*)
      list(APPEND sources ${files})
    else()
      list(APPEND sources ${entry})
    endif()
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/__tests__/")

  add_custom_command(
    OUTPUT ${out}/stored_pages_data.cpp
    COMMAND ${CMAKE_COMMAND} -DUI_DIR=${ui} -DOUT_DIR=${out} -DNPM=${MEME_NPM}
            -DBROTLI=${MEME_BROTLI} -DOBJECT_FORMAT=$<IF:$<BOOL:${WIN32}>,coff,elf>
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_pages.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/embed_pages.cmake
    COMMENT "Building the page (ui/) and embedding it"
    USES_TERMINAL VERBATIM)
  target_sources(${target} PRIVATE ${out}/stored_pages_data.cpp)
endfunction()
