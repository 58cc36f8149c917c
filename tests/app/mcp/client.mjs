// The official MCP client against a Quorvel MCP server that a test started:
//   node client.mjs URL MODE [GO]
// MODE "expire": connect (OAuth with the browser played by fetch), list the tools, call
// "echo", print "WAITING expire", wait until the file GO exists (the test moves the store's
// clock past an hour, then makes it) and call "echo" again, which needs a refresh.
// MODE "call": connect, list, call "echo".
// MODE "cancel": connect, then call "wait" five times with a request timeout of 2 s.
// MODE "window": connect to a session window, list, read the project and pan Vox.
// MODE "held": connect to a session window and call the brain tool "analyze_session" with a
// request timeout of 2 s; print "CANCELLED" when the SDK gives up, then ping after 1 s.
// MODE "brain": connect to a session window, list, read the guide, set the tempo to 97 through
// the brain's "daw_command", read the project back and try a command refused remotely.
// The last line printed is "RESULT " and a JSON object.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { UnauthorizedError } from '@modelcontextprotocol/sdk/client/auth.js';
import { existsSync } from 'node:fs';

const [serverUrl, mode = 'call', goFile = ''] = process.argv.slice(2);
const redirect = 'http://localhost:8090/callback';
const result = { tokensSaved: 0, registrations: 0, asked: 0, errors: [], calls: [], tools: [] };

let clientInfo;
let tokens;
let verifier;
let authCode;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Plays the user's browser: loads the authorize address and follows the page's refresh
// every 2 s until the server redirects to the app with the code.
async function playBrowser(address) {
  let next = address;
  for (let i = 0; i < 60; ++i) {
    const answer = await fetch(next, { redirect: 'manual' });
    if (answer.status === 302) {
      const location = new URL(answer.headers.get('location'));
      return location.searchParams.get('code');
    }
    const page = await answer.text();
    if (answer.status !== 200) throw new Error(`authorize answered ${answer.status}: ${page}`);
    const ask = page.match(/content="2;url=([^"]+)"/);
    if (!ask) throw new Error(`no refresh on the waiting page: ${page}`);
    if (i === 0) {
      result.asked += 1;
      console.log('ASKED');
    }
    next = new URL(ask[1].replace(/&amp;/g, '&'), address).toString();
    await sleep(2000);
  }
  throw new Error('nobody answered');
}

const provider = {
  get redirectUrl() { return redirect; },
  get clientMetadata() {
    return {
      client_name: 'SDK <test> "client"',
      redirect_uris: [redirect],
      grant_types: ['authorization_code', 'refresh_token'],
      response_types: ['code'],
      token_endpoint_auth_method: 'none',
    };
  },
  clientInformation() { return clientInfo; },
  saveClientInformation(info) { clientInfo = info; result.registrations += 1; },
  tokens() { return tokens; },
  saveTokens(t) { tokens = t; result.tokensSaved += 1; },
  saveCodeVerifier(v) { verifier = v; },
  codeVerifier() { return verifier; },
  async redirectToAuthorization(address) { authCode = await playBrowser(address.toString()); },
};

async function connect() {
  for (let attempt = 0; attempt < 2; ++attempt) {
    const transport = new StreamableHTTPClientTransport(new URL(serverUrl), { authProvider: provider });
    const client = new Client({ name: 'quorvel-test', version: '1' });
    client.onerror = (e) => result.errors.push(String(e));
    try {
      await client.connect(transport);
      result.serverVersion = client.getServerVersion();
      return client;
    } catch (e) {
      if (!(e instanceof UnauthorizedError) || attempt > 0) throw e;
      await transport.finishAuth(authCode);
    }
  }
  throw new Error('not connected');
}

async function echo(client, text) {
  const answer = await client.callTool({ name: 'echo', arguments: { text } });
  result.calls.push(answer.content[0].text);
}

async function main() {
  const client = await connect();
  result.tools = (await client.listTools()).tools.map((t) => t.name);

  if (mode === 'cancel') {
    result.cancelled = 0;
    for (let i = 0; i < 5; ++i) {
      try {
        await client.callTool({ name: 'wait', arguments: {} }, undefined, { timeout: 2000 });
      } catch (e) {
        if (String(e).includes('timed out')) result.cancelled += 1;
        else result.errors.push(String(e));
      }
    }
    await client.ping();
  } else if (mode === 'held') {
    const started = Date.now();
    try {
      await client.callTool({ name: 'analyze_session', arguments: {} }, undefined, { timeout: 2000 });
    } catch (e) {
      result.heldMs = Date.now() - started;
      result.heldError = String(e);
      console.log('CANCELLED');
    }
    await sleep(1000);
    await client.ping();
  } else if (mode === 'brain') {
    const text = (answer) => ({ text: answer.content[0].text, isError: Boolean(answer.isError) });
    result.guide = text(await client.callTool({ name: 'engineer_guide', arguments: {} }));
    result.tempo = text(await client.callTool({ name: 'daw_command', arguments: { command: 'tempo.set', args: { bpm: 97 } } }));
    const read = await client.callTool({ name: 'get_project', arguments: {} });
    result.project = JSON.parse(read.content[0].text);
    result.record = text(await client.callTool({ name: 'daw_command', arguments: { command: 'transport.record', args: {} } }));
  } else if (mode === 'window') {
    const read = await client.callTool({ name: 'get_project', arguments: {} });
    result.project = JSON.parse(read.content[0].text);
    const pan = await client.callTool({ name: 'run_command', arguments: { command: 'track.set_pan', args: { track: 'Vox', pan: -0.25 } } });
    result.calls.push(pan.content[0].text);
  } else {
    await echo(client, 'first');
    if (mode === 'expire') {
      console.log('WAITING expire');
      for (let i = 0; i < 600 && !existsSync(goFile); ++i) await sleep(50);
      await echo(client, 'after an hour');
    }
  }

  await client.close();
}

main()
  .then(() => { console.log('RESULT ' + JSON.stringify(result)); process.exit(0); })
  .catch((e) => { result.failure = String(e && e.stack || e); console.log('RESULT ' + JSON.stringify(result)); process.exit(1); });
