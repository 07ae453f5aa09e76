# korva_msi(<output .msi> <source .wxs> [targets or files it packs...]): a Windows Installer
# package built at build time by wixl. wixl runs in the bin folder, where a package finds the
# built programs as $(var.Bin)/<target> and its own files as $(var.Src)/<file> (wixl takes
# relative sources only). Files of its own are .txt files beside the .wxs.
find_program(KORVA_WIXL wixl)
function(korva_msi out wxs)
  get_filename_component(dir ${wxs} DIRECTORY)
  get_filename_component(name ${out} NAME)
  get_filename_component(outdir ${out} DIRECTORY)
  file(RELATIVE_PATH src ${KORVA_BIN_DIR} ${dir})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.wxs ${dir}/*.txt) # the source and the files it packs
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
                     COMMAND ${KORVA_WIXL} -a x86 -D Bin=. -D Src=${src} -o ${out} ${wxs}
                     WORKING_DIRECTORY ${KORVA_BIN_DIR}
                     DEPENDS ${sources} ${ARGN}
                     COMMENT "Windows Installer package ${name}"
                     VERBATIM)
endfunction()
