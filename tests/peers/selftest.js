#!/usr/bin/env node
// Proves the scripted peers against each other over loopback; with --capture,
// also captures the exchange and has tshark dissect it. Prints "N passed, N failed".
'use strict';

const { spawn, spawnSync } = require('child_process');
const dgram = require('dgram');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');

const HERE = __dirname;
const DEVICE_HOST = '127.0.0.2';
const INSTANCE = 4321;
const OBJECTS = 'analog-input:2,analog-output:2,analog-value:1,binary-input:1,binary-output:1,binary-value:1';
const LIST_SIZE = 9; // the device and its eight objects
const BIG_OBJECTS = 300;

let passed = 0;
let failed = 0;

function check(name, ok, detail) {
  if (ok) {
    passed++;
  } else {
    failed++;
    process.stdout.write(`FAIL ${name}${detail === undefined ? '' : `: ${JSON.stringify(detail)}`}\n`);
  }
}

// Starts a process and resolves once one of its output lines matches.
function startUntil(cmd, args, stream, pattern, timeoutMs) {
  const child = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const lines = [];
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${path.basename(cmd)} did not start: ${lines.join(' | ')}`)), timeoutMs);
    readline.createInterface({ input: child[stream] }).on('line', (line) => {
      lines.push(line);
      if (pattern.test(line)) {
        clearTimeout(timer);
        resolve({ child, lines });
      }
    });
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`${cmd} exited ${code}: ${lines.join(' | ')}`)); });
  }).then((started) => {
    started.child.removeAllListeners('exit');
    return started;
  });
}

function stop(child, signal = 'SIGTERM') {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once('exit', () => resolve());
    child.kill(signal);
  });
}

// Starts a device on a free port and learns the port from its READY line.
async function startDevice(instance, objects) {
  const started = await startUntil(process.execPath, [path.join(HERE, 'device.js'), '--bind', DEVICE_HOST,
    '--port', '0', '--instance', String(instance), '--objects', objects, '--lifetime', '120'],
  'stdout', /^READY \d+$/, 10000);
  started.port = Number(started.lines[started.lines.length - 1].split(' ')[1]);
  return started;
}

// Runs the client without blocking, so the devices' output keeps flowing.
function runClient(port, steps) {
  const child = spawn(process.execPath, [path.join(HERE, 'client.js'), '--target', `${DEVICE_HOST}:${port}`,
    '--device', String(INSTANCE), '--timeout', '1000', ...steps], { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (d) => { out += d; });
  const timer = setTimeout(() => child.kill(), 120000);
  return new Promise((resolve) => child.on('close', (code) => {
    clearTimeout(timer);
    resolve({ code, lines: out.split('\n').filter(Boolean).map((l) => JSON.parse(l)) });
  }));
}

async function loggedRequests(device, count) {
  const requests = () => device.lines.filter((l) => l.startsWith('{')).map((l) => JSON.parse(l));
  for (let waited = 0; requests().length < count && waited < 2000; waited += 20) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  return requests();
}

const oid = (type, instance) => ({ type, instance });
const valueOf = (line) => line && line.values && line.values.length === 1 ? line.values[0].value : undefined;
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// Steps of the scripted exchange and what each must bring back.
const ack = (check1) => (l) => l.status === 'ack' && (!check1 || check1(l));
const err = (cls, code) => (l) => l.status === 'error' && l.error.class === cls && l.error.code === code;
const pv = (v) => ack((l) => valueOf(l) === v);
const nulls16 = ack((l) => l.values.length === 16 && l.values.every((v) => v.type === 0));
const CASES = [
  ['whois', ack((l) => same(l.iAm, [{ from: `${DEVICE_HOST}:PORT`, deviceId: INSTANCE, maxApdu: 1476, segmentation: 3, vendorId: 999 }]))],
  [`whois:${INSTANCE + 1}-5000`, (l) => l.status === 'none'],
  [`whois:4000-${INSTANCE}`, ack((l) => l.iAm.length === 1)],
  ['rp:device:object-list:0', ack((l) => same(l.values, [{ type: 2, value: LIST_SIZE }]))],
  ['rp:device:object-list:1', ack((l) => same(valueOf(l), oid(8, INSTANCE)))],
  [`rp:device:object-list:${LIST_SIZE}`, ack((l) => same(valueOf(l), oid(5, 1)))],
  ['rp:device:object-list', ack((l) => l.values.length === LIST_SIZE && l.values.every((v) => v.type === 12))],
  [`rp:device:object-list:${LIST_SIZE + 1}`, err(2, 42)],
  ['rp:analog-input,9:present-value', err(1, 31)],
  ['rp:analog-input,1:1234', err(2, 32)],
  ['rp:analog-input,1:units:1', err(2, 50)],
  ['rp:device,4194303:object-identifier', ack((l) => l.object === `device,${INSTANCE}` && same(valueOf(l), oid(8, INSTANCE)))],
  ['rp:analog-input,1:present-value', pv(20.5)],
  ['rpm:device:all', ack((l) => l.objects.length === 1 && l.objects[0].results.length === 22 &&
    l.objects[0].results.every((r) => r.values) &&
    l.objects[0].results.find((r) => r.name === 'object-list').values.length === LIST_SIZE)],
  ['rpm:analog-output,1:all', ack((l) => {
    const names = l.objects[0].results.map((r) => r.name);
    const pa = l.objects[0].results.find((r) => r.name === 'priority-array');
    return names.includes('relinquish-default') && pa && pa.values.length === 16;
  })],
  ['rpm:analog-output,1:present-value,1234/analog-input,9:all/binary-value,1:required', ack((l) => {
    const [ao, ai, bv] = l.objects;
    return l.objects.length === 3 && ao.results[0].values && same(ao.results[1].error, { class: 2, code: 32 }) &&
      ai.object === 'analog-input,9' && ai.results.length === 1 && ai.results[0].name === 'all' &&
      same(ai.results[0].error, { class: 1, code: 31 }) &&
      bv.results.length > 5 && !bv.results.some((r) => r.name === 'description');
  })],
  ['wp:analog-output,1:present-value:real:42.5:8', (l) => l.status === 'ack' && l.pdu === 'simple-ack'],
  ['rp:analog-output,1:present-value', pv(42.5)],
  ['rp:analog-output,1:priority-array:8', pv(42.5)],
  ['rp:analog-output,1:priority-array#1', ack((l) => l.values.length === 16 &&
    l.values.every((v, i) => (i === 7 ? v.type === 4 && v.value === 42.5 : v.type === 0)))],
  ['rp:analog-output,1:priority-array:0', pv(16)],
  ['rp:analog-output,1:priority-array:17', err(2, 42)],
  ['wp:analog-output,1:present-value:real:7:3', ack()],
  ['rp:analog-output,1:present-value#2', pv(7)],
  ['wp:analog-output,1:present-value:null::3', ack()],
  ['rp:analog-output,1:present-value#3', pv(42.5)],
  ['wp:analog-output,1:present-value:null::8', ack()],
  ['rp:analog-output,1:present-value#4', pv(0)],
  ['rp:analog-output,1:priority-array', nulls16],
  ['wp:analog-output,1:relinquish-default:real:5', ack()],
  ['rp:analog-output,1:present-value#5', pv(5)],
  ['wp:binary-output,1:present-value:enum:1:8', ack()],
  ['rp:binary-output,1:present-value', pv(1)],
  ['wp:binary-output,1:present-value:null::8', ack()],
  ['rp:binary-output,1:present-value#2', pv(0)],
  ['wp:analog-output,1:present-value:enum:1:8', err(2, 9)],
  ['wp:binary-value,1:present-value:enum:2:8', err(2, 37)],
  ['wp:analog-input,1:present-value:real:1', err(2, 40)],
  ['wp:analog-input,1:object-name:string:x', err(2, 40)],
  ['wp:analog-input,9:present-value:real:1', err(1, 31)],
  ['wp:analog-input,1:1234:real:1', err(2, 32)],
];

// Device log line that must match a client result.
function agrees(result, logged) {
  if (!logged) return false;
  switch (result.status) {
    case 'ack': return ['ack', 'simple-ack', 'i-am'].includes(logged.reply);
    case 'none': return logged.reply === 'none';
    case 'error': return logged.reply === 'error' && same(logged.error, result.error);
    case 'abort': return logged.reply === 'abort';
    default: return false;
  }
}

async function checkExchange(port, device) {
  // "#n" only tells repeated steps apart in the table.
  const steps = CASES.map(([step]) => step.replace(/#\d+$/, ''));
  const run = await runClient(port, steps);
  check('client exit code', run.code === 0, run.code);
  check('one result per step', run.lines.length === CASES.length, run.lines.length);
  CASES.forEach(([name, expect], i) => {
    const line = run.lines[i];
    const fixed = line && JSON.parse(JSON.stringify(line).replaceAll(`${DEVICE_HOST}:${port}`, `${DEVICE_HOST}:PORT`));
    check(name, fixed && fixed.step === steps[i] && expect(fixed), line && { ...line, tx: undefined, rx: undefined });
  });
  const logged = await loggedRequests(device, CASES.length);
  check('device logs one line per request', logged.length === CASES.length, logged.length);
  run.lines.forEach((line, i) => check(`device agrees on ${line.step}`, agrees(line, logged[i]), logged[i]));
  return run;
}

async function checkWalk(port) {
  const run = await runClient(port, ['walk']);
  const rpm = run.lines.filter((l) => l.step.startsWith('rpm:'));
  check('walk exit code', run.code === 0, run.code);
  check('walk reads the list by index', run.lines.filter((l) => /object-list:\d+$/.test(l.step)).length === LIST_SIZE + 1);
  check('walk reads all of every object', rpm.length === LIST_SIZE &&
    rpm.every((l) => l.status === 'ack' && l.objects[0].results.every((r) => r.values)), rpm.map((l) => l.status));
  return run;
}

async function checkBigDevice(port) {
  const run = await runClient(port, ['rp:device:object-list', 'rp:device:object-list:0',
    `rp:device:object-list:${BIG_OBJECTS + 1}`, 'rpm:device:all']);
  const [whole, size, last, all] = run.lines;
  check('big device exit code', run.code === 0, run.code);
  check('big object list aborts', whole && whole.status === 'abort' && whole.reason === 4, whole);
  check('big object list size', size && valueOf(size) === BIG_OBJECTS + 1, size);
  check('big object list last', last && same(valueOf(last), oid(0, BIG_OBJECTS)), last);
  check('big rpm all aborts', all && all.status === 'abort' && all.reason === 4, all);
  return run;
}

// A responder that answers each confirmed request with the next broken APDU.
function brokenResponder(apdus) {
  const socket = dgram.createSocket('udp4');
  let next = 0;
  socket.on('message', (msg, rinfo) => {
    if (next >= apdus.length || msg.length < 9) return;
    const invokeId = msg[8]; // BVLC 4, NPDU 2 (no addresses), type, max-APDU
    const apdu = Buffer.from(apdus[next++].replace('ID', invokeId.toString(16).padStart(2, '0')), 'hex');
    const head = Buffer.from([0x81, 0x0a, 0, 0, 0x01, 0x00]);
    head.writeUInt16BE(head.length + apdu.length, 2);
    socket.send(Buffer.concat([head, apdu]), rinfo.port, rinfo.address);
  });
  return new Promise((resolve) => socket.bind(0, DEVICE_HOST, () => resolve(socket)));
}

async function checkBrokenAnswers() {
  const responder = await brokenResponder([
    '50ID0c9543000000', // Error PDU whose error class claims 67 octets
    '30ID0c0c020010e1194d3e7100', // ReadProperty ack cut before its closing tag
  ]);
  const { port } = responder.address();
  try {
    const run = await runClient(port, ['rp:device:object-name', 'rp:device:object-name', 'rp:device:object-name']);
    const [badError, badAck, silent] = run.lines;
    check('broken answers exit code', run.code === 1, run.code);
    check('broken Error PDU is undecodable', badError && badError.status === 'undecodable' && badError.pdu === 'error', badError);
    check('cut ack is undecodable', badAck && badAck.status === 'undecodable' && badAck.pdu === 'complex-ack', badAck);
    check('no answer is a timeout', silent && silent.status === 'timeout' && silent.rx.length === 0, silent);
    const quiet = await runClient(port, ['rp:device:object-name']);
    check('no answer exit code', quiet.code === 2, quiet.code);
  } finally {
    responder.close();
  }
}

function checkUsage() {
  const r = spawnSync(process.execPath, [path.join(HERE, 'client.js'), '--target', `${DEVICE_HOST}:1`, 'rp:nothing'],
    { encoding: 'utf8' });
  check('client rejects a bad step', r.status === 64 && r.stdout === '', r.status);
}

// Starts dumpcap on loopback; resolves to { child, packets() } once it captures, or to the
// reason it cannot. dumpcap reports its running count ("Packets: N") on standard error.
async function startCapture(file, ports) {
  const dumpcap = spawnSync('sh', ['-c', 'command -v dumpcap'], { encoding: 'utf8' }).stdout.trim();
  if (!dumpcap) return { missing: 'dumpcap is not installed' };
  const filter = ports.map((p) => `udp port ${p}`).join(' or ');
  try {
    const started = await startUntil(dumpcap, ['-i', 'lo', '-f', filter, '-w', file], 'stderr', /^File: /, 10000);
    let count = 0;
    started.child.stderr.on('data', (d) => {
      for (const m of String(d).matchAll(/Packets: (\d+)/g)) count = Number(m[1]);
    });
    return { child: started.child, packets: () => count };
  } catch (e) {
    return { cannot: e.message };
  }
}

// Waits until dumpcap has counted the datagrams (or the deadline passed), then stops it.
async function stopCapture(capture, datagrams) {
  for (const deadline = Date.now() + 10000; capture.packets() < datagrams && Date.now() < deadline;) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  await stop(capture.child, 'SIGINT');
}

// Without arguments: the exchanges and their checks. With --capture: the same exchanges captured
// by dumpcap on loopback and dissected by tshark; exits 77 (a skip) where dumpcap is missing or
// may not capture, but fails under CI (CI=true) when dumpcap, which setup.sh installs, is missing.
async function main() {
  const captured = process.argv.includes('--capture');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'peers-selftest-'));
  const file = path.join(work, 'exchange.pcapng');
  const device = await startDevice(INSTANCE, OBJECTS);
  const big = await startDevice(INSTANCE, `analog-input:${BIG_OBJECTS}`);
  const { port } = device;
  const bigPort = big.port;
  let capture = null;
  if (captured) {
    capture = await startCapture(file, [port, bigPort]);
    if (!capture.child) {
      await stop(device.child);
      await stop(big.child);
      fs.rmSync(work, { recursive: true, force: true });
      if (capture.missing && process.env.CI === 'true') {
        process.stdout.write(`FAIL ${capture.missing}, though setup.sh installs it\n0 passed, 1 failed\n`);
        process.exit(1);
      }
      process.stdout.write(`SKIP capture: ${capture.missing || capture.cannot}\n`);
      process.exit(77);
    }
  }
  let datagrams = 0;
  try {
    for (const run of [await checkExchange(port, device), await checkWalk(port), await checkBigDevice(bigPort)]) {
      datagrams += run.lines.reduce((n, l) => n + l.tx.length + l.rx.length, 0);
    }
    await checkBrokenAnswers();
    checkUsage();
  } finally {
    if (capture) await stopCapture(capture, datagrams);
    await stop(device.child);
    await stop(big.child);
  }
  if (capture) {
    check('dumpcap counts every datagram', capture.packets() === datagrams, { dumpcap: capture.packets(), client: datagrams });
    const r = spawnSync(path.join(HERE, 'tshark_check.sh'), [file, String(port), String(bigPort)], { encoding: 'utf8' });
    process.stdout.write(r.stdout + r.stderr);
    check('tshark finds no malformed frame', r.status === 0, r.status);
    const m = /(\d+) BACnet\/IP frames/.exec(r.stdout);
    check('tshark sees every datagram', m && Number(m[1]) === datagrams, { tshark: m && m[1], client: datagrams });
  }
  if (failed) process.stdout.write(`capture kept in ${work}\n`);
  else fs.rmSync(work, { recursive: true, force: true });
  process.stdout.write(`${passed} passed, ${failed} failed\n`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  process.stdout.write(`selftest: ${e.stack || e.message}\n0 passed, 1 failed\n`);
  process.exit(1);
});
