# Installing and the Debian package. scripts/package.sh configures a build of its own with
# CRM_PACKAGE=ON and runs CPack there; the normal build has no install rules and keeps its
# executable CRMProject with the database beside it.
#
# The installed layout is what the program looks for to know it runs installed (src/data/DataFolder):
#   bin/pemrox-crm                          the program
#   share/pemrox-crm/PemroxCRM.mdb          the delivered database, copied for each user at his first start
#   share/pemrox-crm/sql/                   the scripts it is made from (sql/postgresql: the server's)
#   share/applications/pemrox-crm.desktop   the menu entry, share/icons/hicolor/*/apps/pemrox-crm.png
option(CRM_PACKAGE "Build for installing: the executable pemrox-crm, install rules and CPack" OFF)
if(NOT CRM_PACKAGE)
  return()
endif()

set(CRM_PACKAGE_VERSION 1.10.0)
set(CRM_SHARE_DIR share/pemrox-crm)   # must stay ../share/pemrox-crm seen from bin/

set_target_properties(CRMProject PROPERTIES OUTPUT_NAME pemrox-crm)
# Relocations read-only and bound at start (Debian's hardening for installed programs).
target_link_options(CRMProject PRIVATE LINKER:-z,relro LINKER:-z,now)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# `cpack` installs only what package_files built, not the tools and tests of the whole build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The icon in the sizes desktops use, drawn by the program's own code.
add_executable(crm-makeicons tools/makeicons.cpp)
target_link_libraries(crm-makeicons PRIVATE crm)
set(CRM_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
add_custom_command(OUTPUT ${CRM_ICON_DIR}/256x256/apps/pemrox-crm.png
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CRM_ICON_DIR}
  COMMAND crm-makeicons ${CRM_ICON_DIR}
  DEPENDS crm-makeicons
  COMMENT "Drawing the program's icons")

# Debian's documents: the changelog and the manual page compressed as policy wants them (gzip -n:
# no name or time stamp, so that equal sources give equal packages).
set(CRM_DOC_DIR ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${CRM_DOC_DIR}/changelog.gz ${CRM_DOC_DIR}/pemrox-crm.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CRM_DOC_DIR}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${CRM_DOC_DIR}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/pemrox-crm.1 > ${CRM_DOC_DIR}/pemrox-crm.1.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_SOURCE_DIR}/packaging/pemrox-crm.1
  COMMENT "Compressing the changelog and the manual page")

add_custom_target(package_files ALL
  DEPENDS CRMProject delivered_db ${CRM_ICON_DIR}/256x256/apps/pemrox-crm.png
          ${CRM_DOC_DIR}/changelog.gz ${CRM_DOC_DIR}/pemrox-crm.1.gz)

install(TARGETS CRMProject RUNTIME DESTINATION bin)
# The template: always made anew from db/*.sql, never the build's working database.
install(FILES ${CRM_TEMPLATE_DB} DESTINATION ${CRM_SHARE_DIR})
file(GLOB CRM_SQLITE_SCRIPTS ${CMAKE_SOURCE_DIR}/db/*.sql)
file(GLOB CRM_SERVER_SCRIPTS ${CMAKE_SOURCE_DIR}/db/postgresql/*.sql)
install(FILES ${CRM_SQLITE_SCRIPTS} DESTINATION ${CRM_SHARE_DIR}/sql)
install(FILES ${CRM_SERVER_SCRIPTS} DESTINATION ${CRM_SHARE_DIR}/sql/postgresql)
install(FILES packaging/pemrox-crm.desktop DESTINATION share/applications)
install(DIRECTORY ${CRM_ICON_DIR}/ DESTINATION share/icons/hicolor)
install(FILES packaging/copyright ${CRM_DOC_DIR}/changelog.gz DESTINATION share/doc/pemrox-crm)
install(FILES ${CRM_DOC_DIR}/pemrox-crm.1.gz DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pemrox-crm)
set(CPACK_PACKAGE_VERSION ${CRM_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT "Pemrox Dev <dev@pemrox.invalid>")
set(CPACK_PACKAGE_VENDOR "Pemrox")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/deb)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # pemrox-crm_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the program links come from dpkg-shlibdeps; the database drivers are plugins Qt
# loads by name, which it cannot see. The interface is Chinese: a CJK font is needed to read it, the
# Qt translations give the standard buttons and file dialogs their Chinese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "customer relationship management for small sales teams")
# The long description under the summary line; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pemrox CRM (客户关系管理) keeps customers and their contacts, visits, orders
with product lines, payments received and day, week and month plans, with
detail lists exported to Excel, statistics, rankings and mail to contacts.
The interface is Simplified Chinese.

Each user's data lives in one database file in his own folder,
~/.local/share/Pemrox/PemroxCRM.mdb (XDG_DATA_HOME), made at the first
start; a team can share a PostgreSQL server instead.")
include(CPack)
