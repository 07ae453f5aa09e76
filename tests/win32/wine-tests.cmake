# The Windows build's tests under Wine, run by the Linux build's ctest. scripts/build-windows.sh
# makes build-windows/ (scripts/test.sh runs it first); without it these tests are skipped.
set(KORVA_WINDOWS_BUILD ${CMAKE_SOURCE_DIR}/build-windows CACHE PATH "The Windows build the Wine tests run")
set(win32_tests ${CMAKE_CURRENT_LIST_DIR})
foreach(t backend_test com_test)
  add_test(NAME win32_${t} COMMAND bash ${win32_tests}/wine-run.sh ${KORVA_WINEPREFIX}
                                   ${KORVA_WINDOWS_BUILD}/bin/${t}.exe)
endforeach()
add_test(NAME win32_setup_e2e COMMAND bash ${win32_tests}/setup-e2e.sh ${KORVA_WINEPREFIX} ${KORVA_WINDOWS_BUILD}
                                      ${CMAKE_BINARY_DIR}/wine/setup-e2e)
# With windows on a virtual screen: every form's window at 96, 120 and 144 DPI, its pictures
# and their layouts beside the Linux pictures (tests/CMakeLists.txt compares the layouts with Qt's).
add_test(NAME win32_forms_test COMMAND bash ${win32_tests}/forms-dpi.sh ${KORVA_WINEPREFIX}
                                       ${KORVA_WINDOWS_BUILD}/bin/forms_test.exe ${CMAKE_BINARY_DIR}/screenshots)
add_test(NAME win32_ui_e2e COMMAND bash ${win32_tests}/ui-e2e.sh ${KORVA_WINEPREFIX} ${KORVA_WINDOWS_BUILD}
                                   ${CMAKE_BINARY_DIR}/wine/ui-e2e ${CMAKE_BINARY_DIR})
# The distribution in a folder named in another script, one near MAX_PATH, and on a read-only CD.
add_test(NAME win32_places_e2e COMMAND bash ${win32_tests}/places-e2e.sh ${KORVA_WINEPREFIX} ${KORVA_WINDOWS_BUILD}
                                       ${CMAKE_BINARY_DIR}/wine/places-e2e)
# Tabs 5 and 6 install the Linux build's 32-bit test packages through Wine's msiexec.
add_test(NAME win32_msi_e2e COMMAND bash ${win32_tests}/msi-e2e.sh ${KORVA_WINEPREFIX} ${KORVA_WINDOWS_BUILD}
                                    ${CMAKE_BINARY_DIR}/wine/msi-e2e ${CMAKE_BINARY_DIR})
set(wine_tests win32_backend_test win32_com_test win32_setup_e2e win32_forms_test win32_ui_e2e win32_places_e2e
               win32_msi_e2e)
set_tests_properties(${wine_tests} PROPERTIES FIXTURES_REQUIRED WinePrefix LABELS wine SKIP_RETURN_CODE 77
                                              TIMEOUT 240)
# They register and unregister the one KORVALib of the prefix.
set_tests_properties(win32_com_test win32_setup_e2e win32_forms_test win32_ui_e2e win32_places_e2e win32_msi_e2e
                     PROPERTIES
                     RESOURCE_LOCK KORVALibRegistration)

# The same back end, library and Setup on the 32-bit Windows the suite knows, each on a prefix
# of its own made once per run (that prefix above is Windows 7 64-bit). scripts/wine-prefix.sh
# reads the Windows from the folder's name.
foreach(profile win2k winxp win7-32)
  string(REPLACE "-" "_" p ${profile})
  set(prefix ${KORVA_WINEPREFIX}-${profile})
  add_test(NAME WinePrefix_${p} COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/wine-prefix.sh ${prefix} --fresh)
  set_tests_properties(WinePrefix_${p} PROPERTIES FIXTURES_SETUP WinePrefix_${p} LABELS wine)
  foreach(t backend_test com_test)
    add_test(NAME win32_${p}_${t} COMMAND bash ${win32_tests}/wine-run.sh ${prefix} ${KORVA_WINDOWS_BUILD}/bin/${t}.exe)
  endforeach()
  add_test(NAME win32_${p}_setup_e2e COMMAND bash ${win32_tests}/setup-e2e.sh ${prefix} ${KORVA_WINDOWS_BUILD}
                                             ${CMAKE_BINARY_DIR}/wine/setup-e2e-${profile})
  add_test(NAME win32_${p}_msi_e2e COMMAND bash ${win32_tests}/msi-e2e.sh ${prefix} ${KORVA_WINDOWS_BUILD}
                                           ${CMAKE_BINARY_DIR}/wine/msi-e2e-${profile} ${CMAKE_BINARY_DIR})
  # The controls the walk and the forms dump, alike on the matching sample profile.
  set(sample_win2k win2000-32)
  set(sample_winxp xp-32)
  set(sample_win7-32 win7-32)
  add_test(NAME win32_${p}_ui_e2e COMMAND bash ${win32_tests}/ui-e2e.sh ${prefix} ${KORVA_WINDOWS_BUILD}
                                          ${CMAKE_BINARY_DIR}/wine/ui-e2e-${profile} ${CMAKE_BINARY_DIR}
                                          ${sample_${profile}})
  set(profile_tests win32_${p}_backend_test win32_${p}_com_test win32_${p}_setup_e2e win32_${p}_msi_e2e
                    win32_${p}_ui_e2e)
  set_tests_properties(${profile_tests} PROPERTIES FIXTURES_REQUIRED WinePrefix_${p} LABELS wine
                                                   SKIP_RETURN_CODE 77 TIMEOUT 240)
  set_tests_properties(win32_${p}_com_test win32_${p}_setup_e2e win32_${p}_msi_e2e win32_${p}_ui_e2e PROPERTIES
                       RESOURCE_LOCK KORVALibRegistration_${p})
  # On Windows 2000 the programs take the 2000 ways also where Wine has the newer functions.
  if(profile STREQUAL "win2k")
    set_tests_properties(${profile_tests} PROPERTIES ENVIRONMENT KORVA_ONLY_2000_FUNCTIONS=1)
  endif()
endforeach()

# Every shipped program and library loads on Windows 2000 SP4: no import it lacks. The planted
# program shows the check fails on one.
add_test(NAME win32_imports COMMAND bash ${win32_tests}/check-imports.sh ${win32_tests}/windows2000-exports.txt
                                    ${KORVA_WINDOWS_BUILD}/dist)
add_test(NAME win32_imports_planted COMMAND bash ${win32_tests}/check-imports.sh
                                            ${win32_tests}/windows2000-exports.txt
                                            ${KORVA_WINDOWS_BUILD}/bin/planted_import.exe)
# The rights, icon and version each ships with.
add_test(NAME win32_resources COMMAND bash ${win32_tests}/check-resources.sh ${KORVA_WINDOWS_BUILD}/dist)
set_tests_properties(win32_imports win32_imports_planted win32_resources PROPERTIES LABELS windows
                     SKIP_RETURN_CODE 77)
set_tests_properties(win32_imports_planted PROPERTIES PASS_REGULAR_EXPRESSION
                     "planted_import.exe: KERNEL32.DLL GetTickCount64: not exported by Windows 2000 SP4")
