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
set(wine_tests win32_backend_test win32_com_test win32_setup_e2e win32_forms_test win32_ui_e2e)
set_tests_properties(${wine_tests} PROPERTIES FIXTURES_REQUIRED WinePrefix LABELS wine SKIP_RETURN_CODE 77
                                              TIMEOUT 240)
# They register and unregister the one KORVALib of the prefix.
set_tests_properties(win32_com_test win32_setup_e2e win32_forms_test win32_ui_e2e PROPERTIES
                     RESOURCE_LOCK KORVALibRegistration)
