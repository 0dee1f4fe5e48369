# Run by cpack after the install rules have filled the package's tree and
# before the package is made: adds what a Debian package carries beyond
# `cmake --install`, as Debian's own tools (dh_installdocs, dh_compress,
# dh_strip) would.
set(tree ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(source ${CPACK_ZELVAR_PACKAGE_SOURCE})

function(compress file)
    execute_process(COMMAND gzip -9n ${file} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip ${file}: ${status}")
    endif()
endfunction()

set(doc ${tree}/share/doc/zelvar)
# file(COPY), not file(INSTALL), which would put them under cpack's DESTDIR.
file(COPY ${source}/copyright ${source}/changelog DESTINATION ${doc} FILE_PERMISSIONS OWNER_READ OWNER_WRITE
     GROUP_READ WORLD_READ)
compress(${doc}/changelog)
file(MAKE_DIRECTORY ${tree}/share/lintian/overrides)
file(COPY_FILE ${source}/lintian-overrides ${tree}/share/lintian/overrides/zelvar)

file(GLOB pages ${tree}/share/man/man*/*)
foreach(page IN LISTS pages)
    compress(${page})
endforeach()

# The compiler's version notes, which strip keeps, in the programs and
# zelvar-cli's drawing module.
file(GLOB programs ${tree}/bin/* ${tree}/lib/*/zelvar/*.so)
foreach(program IN LISTS programs)
    execute_process(COMMAND ${CPACK_ZELVAR_STRIP} --remove-section=.comment --remove-section=.note ${program}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "strip ${program}: ${status}")
    endif()
endforeach()
