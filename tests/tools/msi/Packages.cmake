# The packages of the installer's tests, built by wixl into test-packages/ (KORVA_TEST_PACKAGES);
# what wixl cannot author (a table it does not know, a damaged row) msibuild adds afterwards.
find_program(KORVA_MSIBUILD msibuild)
find_program(KORVA_WIXL wixl)
set(KORVA_TEST_PACKAGES ${CMAKE_BINARY_DIR}/test-packages)
set(msi_src ${CMAKE_CURRENT_LIST_DIR})
set(test_packages)
# test_msi(<name> <source .wxs> [-D defines...] [SQL <queries...>])
function(test_msi name wxs)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SQL")
  set(out ${KORVA_TEST_PACKAGES}/${name}.msi)
  set(defines)
  foreach(d ${arg_UNPARSED_ARGUMENTS})
    list(APPEND defines -D ${d})
  endforeach()
  set(queries)
  foreach(q ${arg_SQL})
    list(APPEND queries -q ${q})
  endforeach()
  set(post)
  if(queries)
    set(post COMMAND ${KORVA_MSIBUILD} ${out} ${queries})
  endif()
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVA_TEST_PACKAGES}
                     COMMAND ${KORVA_WIXL} -a x86 -D Src=. ${defines} -o ${out} ${wxs}
                     ${post}
                     WORKING_DIRECTORY ${msi_src}
                     DEPENDS ${msi_src}/${wxs} ${msi_src}/app.txt ${msi_src}/app.ico
                     VERBATIM)
  set(test_packages ${test_packages} ${out} PARENT_SCOPE)
endfunction()

set(upgrade UpgradeCode={6E1A3C52-0B7D-4D43-9E0C-1F2A6B7C8D90})
foreach(v 1 2 3)
  test_msi(sample-0.${v} sample.wxs Version=0.${v}.0 Code={11111111-0000-4000-8000-00000000000${v}}
           MainGuid={B0000000-0000-4000-8000-00000000000${v}} Scope=perMachine ${upgrade})
endforeach()
test_msi(sample-user sample.wxs Version=0.2.0 Code={11111111-0000-4000-8000-000000000020}
         MainGuid={B0000000-0000-4000-8000-000000000020} Scope=perUser ${upgrade})
# 0.4 removes the older version before it installs its files (RemoveExistingProducts early).
test_msi(sample-0.4 sample.wxs Version=0.4.0 Code={11111111-0000-4000-8000-000000000004}
         MainGuid={B0000000-0000-4000-8000-000000000004} Scope=perMachine ${upgrade} SQL
         "UPDATE `InstallExecuteSequence` SET `Sequence` = 1450 WHERE `Action` = 'RemoveExistingProducts'")
# Another product (its own upgrade line) holding the same shared components.
test_msi(companion sample.wxs Version=1.0.0 Code={22222222-0000-4000-8000-000000000001}
         MainGuid={B0000000-0000-4000-8000-000000000099} Scope=perMachine
         UpgradeCode={7F2B4D63-1C8E-4E54-8F1D-2A3B7C8D9E01})
test_msi(action-check action.wxs Return=check)
test_msi(action-ignore action.wxs Return=ignore)
test_msi(environment environment.wxs SQL
         "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)"
         "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('AppHome', '=-*SAMPLE_HOME', '[INSTALLDIR]', 'Main')")
test_msi(search search.wxs)
test_msi(reboot environment.wxs SQL
         "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('ScheduleReboot', 6700)")
test_msi(bad-code environment.wxs SQL
         "UPDATE `Property` SET `Value` = '..\\..\\..\\..\\x' WHERE `Property` = 'ProductCode'")
test_msi(bad-level environment.wxs SQL "INSERT INTO `Property` (`Property`, `Value`) VALUES ('INSTALLLEVEL', 'abc')")
test_msi(cab-up environment.wxs SQL "UPDATE `Media` SET `Cabinet` = '..\\..\\outside.cab' WHERE `DiskId` = 1")
test_msi(cab-host environment.wxs SQL "UPDATE `Media` SET `Cabinet` = '/etc/hostname' WHERE `DiskId` = 1")
add_custom_target(test_msi_packages DEPENDS ${test_packages})
