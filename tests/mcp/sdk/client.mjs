// Drives `quorvane-cli mcp` over stdio with the MCP TypeScript SDK client, as an agent would.
// Usage: node client.mjs PATH-TO-quorvane-cli
// Exits 0 when every step answered as expected, 1 on the first mismatch, 2 on a time-out.
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { ErrorCode, McpError } from '@modelcontextprotocol/sdk/types.js';

const program = process.argv[2];
if (!program) {
  console.error('usage: node client.mjs PATH-TO-quorvane-cli');
  process.exit(1);
}

// The whole session takes well under a second; a server that stops answering must not
// hold the test run hostage.
const deadline = setTimeout(() => {
  console.error('FAIL: no answer from the server within 60 seconds');
  process.exit(2);
}, 60_000);

const transport = new StdioClientTransport({ command: program, args: ['mcp'], stderr: 'pipe' });
let stderr = '';
let stderrLine;
const firstStderrLine = new Promise((resolve) => {
  stderrLine = resolve;
});
transport.stderr.on('data', (chunk) => {
  stderr += chunk.toString('utf8');
  if (stderr.includes('\n')) stderrLine();
});

const client = new Client({ name: 'quorvane-sdk-check', version: '1.0.0' });

// The result of a tool call: its one text item, and whether it failed.
function toolText(result) {
  assert.ok(Array.isArray(result.content), 'content is an array');
  assert.equal(result.content.length, 1, 'one content item');
  assert.equal(result.content[0].type, 'text');
  return { text: result.content[0].text, isError: result.isError };
}

async function main() {
  await client.connect(transport);

  // initialize: the server's identity and instructions came back in the handshake.
  assert.deepEqual(client.getServerVersion(), { name: 'quorvane', title: 'Quorvane', version: '0.5.0' });
  const instructions = client.getInstructions();
  assert.ok(
    instructions.endsWith(' Backend: headless (in-process engine, no window).'),
    `instructions end: ${instructions.slice(-80)}`,
  );
  assert.deepEqual(client.getServerCapabilities(), {
    prompts: { listChanged: false },
    resources: { listChanged: false, subscribe: false },
    tools: { listChanged: false },
  });
  // Standard error is a pipe of its own, so its line may arrive after the first reply.
  await firstStderrLine;
  assert.equal(
    stderr,
    'quorvane-cli: MCP server on stdio (headless (in-process engine, no window))\n',
    'start-up line on standard error',
  );

  await client.ping();

  // tools/list: the whole catalogue, every tool with an object schema.
  const { tools } = await client.listTools();
  assert.equal(tools.length, 21, `tool count (${tools.map((t) => t.name).join(', ')})`);
  const names = tools.map((t) => t.name);
  for (const name of ['set_cell', 'get_cell', 'read_range', 'format_range', 'evaluate_formula', 'screenshot']) {
    assert.ok(names.includes(name), `tool ${name} listed`);
  }
  for (const tool of tools) assert.equal(tool.inputSchema.type, 'object', `${tool.name} schema type`);

  // set_cell, then get_cell reads the computed value back.
  const set = toolText(await client.callTool({ name: 'set_cell', arguments: { cell: 'B2', input: '=20+22' } }));
  assert.equal(set.isError, false, `set_cell failed: ${set.text}`);
  const got = toolText(await client.callTool({ name: 'get_cell', arguments: { cell: 'B2' } }));
  assert.equal(got.isError, false, `get_cell failed: ${got.text}`);
  const cell = JSON.parse(got.text);
  assert.equal(cell.value, 42, `get_cell value in ${got.text}`);
  assert.equal(cell.formula, '=20+22', `get_cell formula in ${got.text}`);

  // A tool failure is a result with isError, not a protocol error.
  const shot = toolText(await client.callTool({ name: 'screenshot', arguments: { path: '/tmp/x.png' } }));
  assert.equal(shot.isError, true);
  assert.ok(shot.text.startsWith('screenshot: no UI in headless mode: '), shot.text);

  // Arguments that do not fit the schema are refused as invalid parameters.
  await assert.rejects(
    client.callTool({ name: 'undo', arguments: { steps: 'two' } }),
    (err) =>
      err instanceof McpError &&
      err.code === ErrorCode.InvalidParams &&
      err.message.includes('undo: argument `steps` must be of type "integer"'),
  );

  // resources: the three listed, and the workbook read as JSON that shows the edit.
  const { resources } = await client.listResources();
  assert.deepEqual(
    resources.map((r) => r.uri),
    ['quorvane://workbook', 'quorvane://commands', 'quorvane://functions'],
  );
  const read = await client.readResource({ uri: 'quorvane://workbook' });
  assert.equal(read.contents.length, 1);
  assert.equal(read.contents[0].uri, 'quorvane://workbook');
  assert.equal(read.contents[0].mimeType, 'application/json');
  const workbook = JSON.parse(read.contents[0].text);
  assert.equal(typeof workbook, 'object');
  assert.ok(Array.isArray(workbook.sheets) && workbook.sheets.length >= 1, `sheets in ${read.contents[0].text}`);

  await client.close();
}

try {
  await main();
  clearTimeout(deadline);
  console.log('ok: initialize, ping, tools/list (21), set_cell, get_cell, tool errors, resources/read');
} catch (err) {
  console.error(`FAIL: ${err && err.stack ? err.stack : err}`);
  if (stderr) console.error(`server standard error:\n${stderr}`);
  clearTimeout(deadline);
  await transport.close().catch(() => {});
  process.exit(1);
}
