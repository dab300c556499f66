# One help string: with two, set() would store all its arguments as the value.
set(MEME_UPDATE_PUBLISHER "" CACHE STRING
    "Windows: subject of the publisher's code-signing certificate as Windows writes it, most specific part first (CN=..., O=..., C=...); empty: no installer is started")

# Checks the shipped program's update settings: https only. The test program (MEME_AUTOMATION)
# talks to the end-to-end tests' loopback server and trusts the test key instead.
set(MEME_TEST_UPDATE_BASE_URL "http://127.0.0.1:47913")
file(STRINGS ${PROJECT_SOURCE_DIR}/tests/data/test_update_key.pub MEME_TEST_UPDATE_PUBLIC_KEY
     LIMIT_COUNT 1)
set(allowed_url "^https://[^/]+$")

if(NOT MEME_UPDATE_BASE_URL STREQUAL "" AND NOT MEME_UPDATE_BASE_URL MATCHES "${allowed_url}")
  message(FATAL_ERROR "MEME_UPDATE_BASE_URL must be an https:// origin without a trailing slash: "
                      "'${MEME_UPDATE_BASE_URL}'")
endif()
if(NOT MEME_UPDATE_PUBLIC_KEY STREQUAL "" AND NOT MEME_UPDATE_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "MEME_UPDATE_PUBLIC_KEY must be 64 hexadecimal digits")
endif()
string(LENGTH "${MEME_UPDATE_PUBLIC_KEY}" key_length)
if(NOT key_length EQUAL 0 AND NOT key_length EQUAL 64)
  message(FATAL_ERROR "MEME_UPDATE_PUBLIC_KEY must be 64 hexadecimal digits")
endif()

# What apply_update trusts and where the manifest lives differ by platform.
if(WIN32)
  set(MEME_UPDATE_PLATFORM "windows-x86_64")
  set(MEME_PUBLISHER_IDENTITY "${MEME_UPDATE_PUBLISHER}")
else()
  set(MEME_UPDATE_PLATFORM "linux-x86_64")
  set(MEME_PUBLISHER_IDENTITY "${MEME_UPDATE_PUBLIC_KEY}")
endif()
if(MEME_PUBLISHER_IDENTITY MATCHES "[\"\\]")
  message(FATAL_ERROR "MEME_UPDATE_PUBLISHER must not hold quotes or backslashes")
endif()
