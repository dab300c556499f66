# What single Windows tests need beyond the common libraries (included by tests/CMakeLists.txt).

# The host's Windows services (clipboard, folder dialog, process start) for the tests of them.
if(TARGET meme::win32_services)
  foreach(src IN LISTS win32_tests)
    get_filename_component(name ${src} NAME_WE)
    target_link_libraries(${name} PRIVATE meme::win32_services)
  endforeach()
endif()

# The installer signature test checks files signed just before it by throwaway publishers
# (tests/win32/make_signed_files.sh signs a copy of another test program). Wine sees the build
# machine's / as drive Z:.
if(TARGET win32_installer_trust_test)
  set(signed ${CMAKE_CURRENT_BINARY_DIR}/signed_files)
  add_test(NAME win32_signed_files
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/make_signed_files.sh
                   $<TARGET_FILE:tagged_name_test> ${signed})
  set_tests_properties(win32_signed_files PROPERTIES FIXTURES_SETUP signed_files)
  set_tests_properties(win32_installer_trust_test PROPERTIES
    FIXTURES_REQUIRED signed_files ENVIRONMENT "MEME_SIGNED_FILES=Z:${signed}")
endif()

# The host's glue against fakes of WebView2 (tests/win32/host_*_test.cpp) links the host.
if(TARGET meme::host_win32)
  foreach(src IN LISTS win32_tests)
    get_filename_component(name ${src} NAME_WE)
    if(name MATCHES "^host_")
      target_link_libraries(${name} PRIVATE meme::host_win32)
      target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win32)
    endif()
  endforeach()
endif()

# The program itself, started under Wine against a stand-in runtime.
if(TARGET nuonuo-meme)
  add_subdirectory(win32/standin_runtime)
endif()

# The host's real windows, in an X server of their own.
if(TARGET meme::host_win32)
  add_subdirectory(win32/desktop)
endif()
