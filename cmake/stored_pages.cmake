# The page (ui/) is built with Vite and Brotli-compressed in one build folder (its page/); another
# build folder may take that page instead of building its own (MEME_PAGE_DIR), as scripts/test's
# Windows build takes build/'s. Each program that serves the page gets a table of the files.
set(MEME_PAGE_DIR "" CACHE PATH
    "The page/ folder of another build folder, whose page this build embeds; empty: build it here")
if(MEME_PAGE_DIR STREQUAL "")
  set(meme_page_dir ${PROJECT_BINARY_DIR}/page)
else()
  get_filename_component(meme_page_dir ${MEME_PAGE_DIR} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  if(NOT EXISTS ${meme_page_dir}/files.txt)
    message(FATAL_ERROR "MEME_PAGE_DIR: ${meme_page_dir} holds no built page (files.txt): build "
                        "that folder first")
  endif()
endif()

# The page's own files; node_modules, earlier builds and the page's tests are not sources.
set(meme_page_sources "")
file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*)
foreach(entry IN LISTS entries)
  get_filename_component(name ${entry} NAME)
  if(name MATCHES "^(node_modules|dist)$")
    continue()
  elseif(IS_DIRECTORY ${entry})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${entry}/*)
    list(APPEND meme_page_sources ${files})
  else()
    list(APPEND meme_page_sources ${entry})
  endif()
endforeach()
list(FILTER meme_page_sources EXCLUDE REGEX "/__tests__/")

# Compiles the page's compressed files into `target` as the table behind
# meme::stored_page_table(); builds the page first unless MEME_PAGE_DIR names one. Once per build.
function(meme_add_stored_pages target)
  set(script ${PROJECT_SOURCE_DIR}/cmake/embed_pages.cmake)
  set(table ${CMAKE_CURRENT_BINARY_DIR}/stored_pages_data.cpp)
  if(MEME_PAGE_DIR STREQUAL "")
    find_program(MEME_NPM npm REQUIRED)
    find_program(MEME_BROTLI brotli REQUIRED)
    add_custom_command(
      OUTPUT ${meme_page_dir}/files.txt
      COMMAND ${CMAKE_COMMAND} -DSTEP=page -DUI_DIR=${PROJECT_SOURCE_DIR}/ui
              -DPAGE_DIR=${meme_page_dir} -DNPM=${MEME_NPM} -DBROTLI=${MEME_BROTLI} -P ${script}
      DEPENDS ${meme_page_sources} ${script}
      COMMENT "Building the page (ui/) and compressing it"
      USES_TERMINAL VERBATIM)
    set(check "")
    set(check_deps "")
  else()
    # A page older than ui/ fails the build instead of shipping stale files.
    set(sources_list ${CMAKE_CURRENT_BINARY_DIR}/page_sources.txt)
    string(REPLACE ";" "\n" lines "${meme_page_sources}")
    file(WRITE ${sources_list} "${lines}\n")
    set(check -DSOURCES_LIST=${sources_list})
    set(check_deps ${meme_page_sources})
  endif()
  add_custom_command(
    OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -DSTEP=table -DPAGE_DIR=${meme_page_dir} -DOUT=${table} ${check}
            -DOBJECT_FORMAT=$<IF:$<BOOL:${WIN32}>,coff,elf> -P ${script}
    DEPENDS ${meme_page_dir}/files.txt ${script} ${check_deps}
    COMMENT "Embedding the page"
    VERBATIM)
  target_sources(${target} PRIVATE ${table})
endfunction()
