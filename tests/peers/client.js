#!/usr/bin/env node
// Scripted BACnet/IP client on an independent stack, for interoperability tests.
//
// usage: node client.js --target HOST:PORT [--bind 127.0.0.1] [--local-port 0]
//          [--device INSTANCE] [--timeout MS] [--max-apdu CODE] [STEP...]
// --max-apdu: the maximum-APDU code (1..5: 128, 206, 480, 1024, 1476 octets)
// its ReadPropertyMultiple requests announce; default 5.
// Steps (OBJ is "type,instance" or "device"; names as in "analog-input",
// "present-value", or plain numbers):
//   whois[:LOW-HIGH]                      Who-Is by unicast, collects I-Am
//   rp:OBJ:PROP[:INDEX]                   ReadProperty
//   rpm:OBJ:PROP[,PROP...][/OBJ:PROP...]  ReadPropertyMultiple ("all" allowed;
//                                         PROP[INDEX] reads one array element)
//   wp:OBJ:PROP:TYPE:VALUE[:PRIORITY]     WriteProperty; TYPE is null, real,
//                                         unsigned, signed, enum, bool or string
//   walk                                  whois, object-list by index, then
//                                         "all" of the device and every object
// Without steps it does "walk". Prints one JSON line per request:
//   {"seq":..,"step":..,"status":"ack"|"error"|"reject"|"abort"|"none"|
//    "timeout"|"undecodable",..,"tx":[hex],"rx":[hex]}
// Exit code: 0 every answer decoded (BACnet errors included), 1 some answer
// failed to decode here, 2 some request got no answer at all, 64 bad usage.
'use strict';

const bacnet = require('@bacnet-js/client');
const baNpdu = require('@bacnet-js/client/dist/lib/npdu');
const common = require('./lib/common');

const { ApplicationTag, PropertyIdentifier: P, ObjectType: OT, PduType } = bacnet;

const WALK_LIMIT = 10000;
const IAM_GRACE_MS = 200;

// Turns the package's decoded values into plain JSON.
function plainValues(values) {
  return (values || []).map((v) => {
    let value = v.value;
    if (value instanceof Date) value = value.toISOString();
    if (typeof value === 'number' && !Number.isFinite(value)) value = String(value);
    return { type: v.type, value };
  });
}

// PDU type of a received datagram, read past BVLC and NPDU headers.
function pduTypeOf(datagram) {
  const npdu = baNpdu.decode(datagram, 4);
  if (!npdu || datagram.length <= 4 + npdu.len) return 'none';
  const type = datagram[4 + npdu.len] & 0xf0;
  return (PduType[type] || String(type)).toLowerCase().replace(/_/g, '-');
}

function parseValue(typeText, text) {
  const number = (t) => {
    if (!/^-?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?$/.test(t)) throw new Error(`not a number: ${t}`);
    return Number(t);
  };
  switch (typeText) {
    case 'null': return { type: ApplicationTag.NULL, value: null };
    case 'real': return { type: ApplicationTag.REAL, value: number(text) };
    case 'unsigned': return { type: ApplicationTag.UNSIGNED_INTEGER, value: common.parseUint(text, 'unsigned') };
    case 'signed': return { type: ApplicationTag.SIGNED_INTEGER, value: Math.trunc(number(text)) };
    case 'enum': return { type: ApplicationTag.ENUMERATED, value: common.parseUint(text, 'enumerated') };
    case 'bool': return { type: ApplicationTag.BOOLEAN, value: text === 'true' || text === '1' };
    case 'string': return { type: ApplicationTag.CHARACTER_STRING, value: text };
    default: throw new Error(`unknown value type: ${typeText}`);
  }
}

class Session {
  constructor(client, target, timeout, maxApdu) {
    this.client = client;
    this.receiver = { address: target };
    this.target = target;
    this.timeout = timeout;
    this.maxApdu = maxApdu;
    this.seq = 0;
    this.worst = 0;
    this.packets = null;
    this.iAms = null;
    client.on('iAm', (content) => {
      if (!this.iAms) return;
      const { deviceId, maxApdu, segmentation, vendorId } = content.payload;
      this.iAms.push({ from: content.header.sender.address, deviceId, maxApdu, segmentation, vendorId });
    });
  }

  onPacket(dir, peer, data, error) {
    if (!this.packets) return;
    if (error) this.packets.errors.push(error.message);
    else if (dir === 'tx' || peer === this.target) this.packets[dir].push(data.toString('hex'));
  }

  // Runs one request and prints its line; returns the record.
  async run(step, send) {
    this.packets = { tx: [], rx: [], errors: [] };
    const record = { seq: ++this.seq, step };
    try {
      Object.assign(record, await send());
    } catch (e) {
      Object.assign(record, this.classify(e));
    }
    const { tx, rx, errors } = this.packets;
    this.packets = null;
    if (errors.length) {
      record.status = 'undecodable';
      record.detail = errors.join('; ');
    } else if (record.status === 'timeout' && rx.length) {
      record.status = 'undecodable';
      record.detail = 'answer arrived but was not decoded';
    }
    if (rx.length) record.pdu = pduTypeOf(Buffer.from(rx[rx.length - 1], 'hex'));
    if (record.status === 'abort' && record.pdu === 'reject') record.status = 'reject';
    Object.assign(record, { tx, rx });
    if (record.status === 'undecodable') this.worst = 1;
    else if (record.status === 'timeout' && this.worst === 0) this.worst = 2;
    common.log(record);
    return record;
  }

  classify(e) {
    const message = String(e && e.message);
    let m = /^BacnetError - Class:(\d+) - Code:(\d+)/.exec(message);
    if (m) return { status: 'error', error: { class: Number(m[1]), code: Number(m[2]) } };
    m = /^BacnetAbort - Reason:(\d+)/.exec(message);
    if (m) return { status: 'abort', reason: Number(m[1]) };
    if (message === 'ERR_TIMEOUT') return { status: 'timeout' };
    return { status: 'undecodable', detail: message };
  }

  whoIs(step, low, high) {
    return this.run(step, async () => {
      this.iAms = [];
      this.client.whoIs(this.receiver, low === undefined ? {} : { lowLimit: low, highLimit: high });
      const deadline = Date.now() + this.timeout;
      while (Date.now() < deadline && !this.iAms.some((i) => i.from === this.target)) {
        await sleep(20);
      }
      if (this.iAms.length) await sleep(IAM_GRACE_MS);
      const iAms = this.iAms;
      this.iAms = null;
      return { status: iAms.length ? 'ack' : 'none', iAm: iAms };
    });
  }

  readProperty(step, oid, propertyId, index) {
    return this.run(step, async () => {
      const options = index === undefined ? {} : { arrayIndex: index };
      const ack = await this.client.readProperty(this.receiver, oid, propertyId, options);
      return {
        status: 'ack',
        object: common.formatObject(ack.objectId),
        property: ack.property.id,
        index: ack.property.index === bacnet.ASN1_ARRAY_ALL ? null : ack.property.index,
        values: plainValues(ack.values),
      };
    });
  }

  readPropertyMultiple(step, specs) {
    return this.run(step, async () => {
      const ack = await this.client.readPropertyMultiple(this.receiver, specs, { maxApdu: this.maxApdu });
      return {
        status: 'ack',
        objects: ack.values.map((r) => ({
          object: common.formatObject(r.objectId),
          results: r.values.map((v) => {
            const entry = {
              property: v.id,
              name: common.propertyName(v.id),
              index: v.index === bacnet.ASN1_ARRAY_ALL ? null : v.index,
            };
            const first = v.value && v.value[0];
            if (first && first.type === ApplicationTag.ERROR) {
              entry.error = { class: first.value.errorClass, code: first.value.errorCode };
            } else {
              entry.values = plainValues(v.value);
            }
            return entry;
          }),
        })),
      };
    });
  }

  writeProperty(step, oid, propertyId, value, priority) {
    return this.run(step, async () => {
      await this.client.writeProperty(this.receiver, oid, propertyId, [value],
        priority === undefined ? {} : { priority });
      return { status: 'ack' };
    });
  }

  async walk(deviceInstance) {
    let instance = deviceInstance;
    const who = await this.whoIs('whois');
    if (instance === undefined) {
      const own = who.iAm.find((i) => i.from === this.target);
      if (!own) {
        // The walk needs the device's I-Am: count the silence as no answer.
        if (this.worst === 0) this.worst = 2;
        return;
      }
      instance = own.deviceId;
    }
    const device = { type: OT.DEVICE, instance };
    const size = await this.readProperty(`rp:device,${instance}:object-list:0`, device, P.OBJECT_LIST, 0);
    if (size.status !== 'ack') return;
    const count = Math.min(Number(size.values[0]?.value) || 0, WALK_LIMIT);
    const objects = [];
    for (let i = 1; i <= count; i++) {
      const r = await this.readProperty(`rp:device,${instance}:object-list:${i}`, device, P.OBJECT_LIST, i);
      if (r.status === 'ack' && r.values[0]?.type === ApplicationTag.OBJECTIDENTIFIER) objects.push(r.values[0].value);
    }
    if (!objects.some((o) => o.type === OT.DEVICE && o.instance === instance)) objects.unshift(device);
    for (const oid of objects) {
      const all = [{ id: P.ALL, index: bacnet.ASN1_ARRAY_ALL }];
      await this.readPropertyMultiple(`rpm:${common.formatObject(oid)}:all`, [{ objectId: oid, properties: all }]);
    }
  }

  // Checks one step's text and returns the function that runs it.
  plan(text, deviceInstance) {
    const parts = text.split(':');
    const kind = parts[0];
    const object = (t) => common.parseObject(t, deviceInstance);
    if (kind === 'walk' && parts.length === 1) return () => this.walk(deviceInstance);
    if (kind === 'whois' && parts.length <= 2) {
      if (parts.length === 1) return () => this.whoIs(text);
      const m = /^([0-9]+)-([0-9]+)$/.exec(parts[1]);
      if (!m) throw new Error(`bad Who-Is range: ${parts[1]}`);
      const low = common.parseUint(m[1], 'low limit', common.WILDCARD_INSTANCE);
      const high = common.parseUint(m[2], 'high limit', common.WILDCARD_INSTANCE);
      return () => this.whoIs(text, low, high);
    }
    if (kind === 'rp' && (parts.length === 3 || parts.length === 4)) {
      const index = parts.length === 4 ? common.parseUint(parts[3], 'array index') : undefined;
      const oid = object(parts[1]);
      const propertyId = common.propertyValue(parts[2]);
      return () => this.readProperty(text, oid, propertyId, index);
    }
    if (kind === 'rpm' && parts.length >= 3) {
      const specs = text.slice(4).split('/').map((one) => {
        const [o, props] = one.split(':');
        if (props === undefined) throw new Error(`bad ReadPropertyMultiple part: ${one}`);
        return {
          objectId: object(o),
          properties: props.split(',').map((p) => {
            const m = /^([^[\]]+)(?:\[([0-9]+)\])?$/.exec(p);
            if (!m) throw new Error(`bad property reference: ${p}`);
            const index = m[2] === undefined ? bacnet.ASN1_ARRAY_ALL : common.parseUint(m[2], 'array index');
            return { id: common.propertyValue(m[1]), index };
          }),
        };
      });
      return () => this.readPropertyMultiple(text, specs);
    }
    if (kind === 'wp' && (parts.length === 5 || parts.length === 6)) {
      const priority = parts.length === 6 ? common.parseUint(parts[5], 'priority', 16) : undefined;
      if (priority === 0) throw new Error('priority must be 1..16');
      const oid = object(parts[1]);
      const propertyId = common.propertyValue(parts[2]);
      const value = parseValue(parts[3], parts[4]);
      return () => this.writeProperty(text, oid, propertyId, value, priority);
    }
    throw new Error(`bad step: ${text}`);
  }
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function usage(message) {
  process.stderr.write(`client: ${message}\n`);
  process.exit(64);
}

async function main() {
  let parsed;
  try {
    parsed = common.parseArgs(process.argv.slice(2));
  } catch (e) {
    return usage(e.message);
  }
  const { options, words } = parsed;
  let target;
  let config;
  try {
    target = options.target;
    const [host, port] = common.splitHostPort(target || '');
    if (!host) throw new Error('--target HOST:PORT is required');
    if (port === 47808) throw new Error('port 47808 is reserved for real networks; pick another');
    config = {
      bind: options.bind || '127.0.0.1',
      localPort: common.parseUint(options['local-port'] ?? '0', 'local port', 65535),
      device: options.device === undefined ? undefined
        : common.parseUint(options.device, 'device instance', common.WILDCARD_INSTANCE),
      timeout: common.parseUint(options.timeout ?? '2000', 'timeout', 600000),
      maxApdu: common.parseUint(options['max-apdu'] ?? '5', 'max-APDU code', 5),
    };
    if (config.maxApdu === 0) throw new Error('max-APDU code must be 1..5');
  } catch (e) {
    return usage(e.message);
  }
  let session = null;
  const transport = new common.UdpTransport({
    bind: config.bind,
    port: config.localPort,
    onPacket: (...args) => session && session.onPacket(...args),
  });
  const client = new bacnet.default({ transport, apduTimeout: config.timeout });
  client.on('error', (err) => usage(`socket: ${err.message}`));
  session = new Session(client, target, config.timeout, config.maxApdu);
  let plans;
  try {
    plans = (words.length ? words : ['walk']).map((text) => session.plan(text, config.device));
  } catch (e) {
    return usage(e.message);
  }
  await new Promise((resolve) => transport.once('listening', resolve));
  for (const run of plans) await run();
  client.close();
  process.exit(session.worst);
}

main();
