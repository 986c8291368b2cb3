# The MCP server driven over stdio by the official MCP TypeScript SDK client. The client comes
# from the npm registry at test time (pinned by package-lock.json) into the build tree; a
# fixture installs it once per ctest run, and reinstalls only when the package files change.
# Without node or npm the setup test fails with a message rather than the check vanishing.
find_program(QV_NODE node)
find_program(QV_NPM npm)

set(qv_sdk_src ${CMAKE_CURRENT_LIST_DIR})
set(qv_sdk_dir ${CMAKE_BINARY_DIR}/mcp-sdk)

add_test(NAME mcp_sdk_install
  COMMAND ${CMAKE_COMMAND} -DNPM=${QV_NPM} -DSRC=${qv_sdk_src} -DDEST=${qv_sdk_dir} -P ${qv_sdk_src}/install.cmake)
set_tests_properties(mcp_sdk_install PROPERTIES FIXTURES_SETUP qv_mcp_sdk TIMEOUT 300)

add_test(NAME mcp_sdk_client COMMAND ${QV_NODE} ${qv_sdk_dir}/client.mjs $<TARGET_FILE:quorvane-cli>)
set_tests_properties(mcp_sdk_client PROPERTIES FIXTURES_REQUIRED qv_mcp_sdk TIMEOUT 120)
