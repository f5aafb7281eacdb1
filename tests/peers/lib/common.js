// Shared pieces of the scripted peers: UDP transport, command-line and name parsing.
'use strict';

const dgram = require('dgram');
const { EventEmitter } = require('events');
const bacnet = require('@bacnet-js/client');

const { ObjectType, PropertyIdentifier, ApplicationTag } = bacnet;

// Largest APDU a BACnet/IP device may accept (no segmentation here).
const MAX_APDU = 1476;
// Room for BVLC and NPDU headers around the largest APDU.
const MAX_DATAGRAM = 1536;
// Object instance that stands for "the device that receives this request".
const WILDCARD_INSTANCE = 4194303;

// UDP transport with the interface the package's client expects. Unlike the
// package's own, it binds exactly the port it is given (0 = any free port),
// always names peers as "address:port", and reports every datagram it moves
// through onPacket(direction, peer, data[, error]).
class UdpTransport extends EventEmitter {
  constructor({ bind, port, onPacket }) {
    super();
    this.ownAddress = { address: bind, port };
    this._bind = bind;
    this._port = port;
    this._onPacket = onPacket || (() => {});
    this._socket = dgram.createSocket({ type: 'udp4', reuseAddr: false });
    this._socket.on('message', (msg, rinfo) => {
      const from = `${rinfo.address}:${rinfo.port}`;
      this._onPacket('rx', from, msg);
      try {
        this.emit('message', msg, from);
      } catch (e) {
        // The package's decoders throw on some malformed input: report the
        // datagram as undecodable instead of losing the process.
        this._onPacket('undecodable', from, msg, e);
      }
    });
    this._socket.on('listening', () => {
      this.ownAddress = this._socket.address();
      this.emit('listening', this.ownAddress);
    });
    this._socket.on('error', (err) => this.emit('error', err));
    this._socket.on('close', () => this.emit('close'));
  }

  getBroadcastAddress() {
    // Only unicast is used: a socket on a loopback alias sees no broadcasts.
    return `${this._bind}:${this._port}`;
  }

  getMaxPayload() {
    return MAX_DATAGRAM;
  }

  send(buffer, length, receiver) {
    const target = receiver || this.getBroadcastAddress();
    const [address, port] = splitHostPort(target);
    const data = Buffer.from(buffer.subarray(0, length));
    this._onPacket('tx', target, data);
    this._socket.send(data, port, address);
  }

  open() {
    this._socket.bind(this._port, this._bind);
  }

  close() {
    this._socket.close();
  }
}

function splitHostPort(text) {
  const m = /^([0-9.]+):([0-9]+)$/.exec(String(text));
  if (!m) return [null, 0];
  const port = Number(m[2]);
  return port > 0 && port < 65536 ? [m[1], port] : [null, 0];
}

// "--name value" and "--flag" options followed by positional words.
function parseArgs(argv, flags = []) {
  const options = {};
  const words = [];
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (!arg.startsWith('--')) {
      words.push(arg);
      continue;
    }
    const name = arg.slice(2);
    if (flags.includes(name)) {
      options[name] = true;
    } else if (i + 1 < argv.length) {
      options[name] = argv[++i];
    } else {
      throw new Error(`option ${arg} needs a value`);
    }
  }
  return { options, words };
}

function parseUint(text, what, max = 0xffffffff) {
  if (!/^[0-9]+$/.test(String(text)) || Number(text) > max) {
    throw new Error(`${what}: not a number in 0..${max}: ${text}`);
  }
  return Number(text);
}

// "analog-input" or "0" -> enumeration value of a table such as ObjectType.
function enumValue(table, text, what) {
  if (/^[0-9]+$/.test(text)) return Number(text);
  const key = String(text).toUpperCase().replace(/-/g, '_');
  if (typeof table[key] !== 'number') throw new Error(`unknown ${what}: ${text}`);
  return table[key];
}

function enumName(table, value) {
  const name = table[value];
  return typeof name === 'string' ? name.toLowerCase().replace(/_/g, '-') : String(value);
}

const objectTypeValue = (text) => enumValue(ObjectType, text, 'object type');
const propertyValue = (text) => enumValue(PropertyIdentifier, text, 'property');
const objectTypeName = (value) => enumName(ObjectType, value);
const propertyName = (value) => enumName(PropertyIdentifier, value);

// "analog-input,3" -> { type, instance }; "device" alone -> the given device.
function parseObject(text, deviceInstance) {
  const [typeText, instanceText] = String(text).split(',');
  const type = objectTypeValue(typeText);
  if (instanceText === undefined) {
    if (type !== ObjectType.DEVICE || deviceInstance === undefined) {
      throw new Error(`object needs an instance: ${text}`);
    }
    return { type, instance: deviceInstance };
  }
  return { type, instance: parseUint(instanceText, 'object instance', WILDCARD_INSTANCE) };
}

function formatObject(oid) {
  return `${objectTypeName(oid.type)},${oid.instance}`;
}

// Application values in the package's shape { type, value }.
const app = {
  null: () => ({ type: ApplicationTag.NULL, value: null }),
  bool: (v) => ({ type: ApplicationTag.BOOLEAN, value: !!v }),
  uint: (v) => ({ type: ApplicationTag.UNSIGNED_INTEGER, value: v }),
  real: (v) => ({ type: ApplicationTag.REAL, value: v }),
  string: (v) => ({ type: ApplicationTag.CHARACTER_STRING, value: v }),
  bits: (v) => ({ type: ApplicationTag.BIT_STRING, value: v }),
  enum: (v) => ({ type: ApplicationTag.ENUMERATED, value: v }),
  oid: (type, instance) => ({ type: ApplicationTag.OBJECTIDENTIFIER, value: { type, instance } }),
};

function log(record) {
  process.stdout.write(`${JSON.stringify(record)}\n`);
}

module.exports = {
  MAX_APDU,
  WILDCARD_INSTANCE,
  UdpTransport,
  splitHostPort,
  parseArgs,
  parseUint,
  parseObject,
  formatObject,
  objectTypeValue,
  propertyValue,
  objectTypeName,
  propertyName,
  app,
  log,
};
