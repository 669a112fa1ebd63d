# The core layers, the company layer, the media, the services and the message views compile against
# include roots that hold only the layers below each of them, so an include that runs up a
# layer fails to build. An include relative to the including file ("../client/client.h",
# "../app/theme.h") would get around that: every include of theirs names its header by its
# path from src/.
foreach(layer IN ITEMS api store room client encryption company media services message_view)
    file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
    foreach(file IN LISTS files)
        file(STRINGS ${file} relative REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]\\.\\.?/")
        if(relative)
            list(APPEND offenders "${file}: ${relative}")
        endif()
    endforeach()
endforeach()
if(offenders)
    list(JOIN offenders "\n" text)
    message(FATAL_ERROR "Relative includes below the app:\n${text}")
endif()
