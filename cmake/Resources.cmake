# platform_add_resources(target file...): the files become the target's resources, the bytes of
# the ".pm_resources" section of its binary, where PM's WinLoadDlg finds its dialog templates.
function(platform_add_resources target)
    set(bytes "")
    foreach(file ${ARGN})
        get_filename_component(path ${file} ABSOLUTE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
        file(READ ${path} hex HEX)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
        string(APPEND bytes "${hex}0x0a,")
    endforeach()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.c)
    file(WRITE ${out}.new
         "/* Generated from the target's resource files. */\n"
         "__attribute__((section(\".pm_resources\"), used)) static const unsigned char\n"
         "    resources[] = {${bytes}};\n")
    file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
    target_sources(${target} PRIVATE ${out})
endfunction()
