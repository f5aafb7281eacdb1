#!/usr/bin/env node
// Scripted BACnet/IP device on an independent stack, for interoperability tests.
//
// usage: node device.js --bind 127.0.0.2 --port 47901|0 [--instance 1234]
//          [--objects analog-input:2,analog-output:2,binary-value:1]
//          [--vendor 999] [--name NAME] [--lifetime SECONDS] [--log-packets]
//
// Prints "READY <port>" once it listens (port 0 picks a free one), then one JSON line per request it
// handles: {"service":..,"from":..,"invokeId":..,"reply":"ack"|"error"|..},
// and {"packet":"undecodable",..} for a datagram the package failed to decode.
// Answers Who-Is, ReadProperty, ReadPropertyMultiple and WriteProperty.
'use strict';

const bacnet = require('@bacnet-js/client');
const baApdu = require('@bacnet-js/client/dist/lib/apdu');
const baNpdu = require('@bacnet-js/client/dist/lib/npdu');
const services = require('@bacnet-js/client/dist/lib/services');
const common = require('./lib/common');

const {
  ObjectType: OT, PropertyIdentifier: P, ErrorClass, ErrorCode, PduType,
  ConfirmedServiceChoice: SVC, UnconfirmedServiceChoice, NpduControlPriority,
  AbortReason, Segmentation, ApplicationTag, ASN1_ARRAY_ALL,
  StatusFlagsBitString, ServicesSupportedBitString, ObjectTypesSupportedBitString,
  ServicesSupported, ObjectTypesSupported,
} = bacnet;
const { app } = common;

const MAX_APDU_OCTETS = [50, 128, 206, 480, 1024, 1476];
const PRIORITY_SLOTS = 16;
const MAX_OBJECTS = 10000;
// Room to encode any answer before checking it against the requester's limit.
const REPLY_ROOM = 256 * 1024;

// What each supported object type holds beyond identifier, name, type and
// property list. pv: kind of present value; commandable: has a priority array.
const TYPES = {
  'analog-input': { type: OT.ANALOG_INPUT, pv: 'real', units: true, prefix: 'AI' },
  'analog-output': { type: OT.ANALOG_OUTPUT, pv: 'real', units: true, commandable: true, prefix: 'AO' },
  'analog-value': { type: OT.ANALOG_VALUE, pv: 'real', units: true, commandable: true, prefix: 'AV' },
  'binary-input': { type: OT.BINARY_INPUT, pv: 'binary', polarity: true, prefix: 'BI' },
  'binary-output': { type: OT.BINARY_OUTPUT, pv: 'binary', polarity: true, commandable: true, prefix: 'BO' },
  'binary-value': { type: OT.BINARY_VALUE, pv: 'binary', commandable: true, prefix: 'BV' },
};

class Failure {
  constructor(errorClass, errorCode) {
    this.errorClass = errorClass;
    this.errorCode = errorCode;
  }
}
const fail = (cls, code) => { throw new Failure(cls, code); };
const unknownProperty = () => fail(ErrorClass.PROPERTY, ErrorCode.UNKNOWN_PROPERTY);

// One property: read() gives the whole value as a list of application values;
// array: reading by index is allowed; optional: left out of "required".
function prop(read, extra = {}) {
  return { read, array: false, optional: false, write: null, ...extra };
}

function pvTag(kind) {
  return kind === 'real' ? ApplicationTag.REAL : ApplicationTag.ENUMERATED;
}

function checkPvValue(kind, value) {
  if (value.type !== pvTag(kind)) fail(ErrorClass.PROPERTY, ErrorCode.INVALID_DATA_TYPE);
  if (kind === 'binary' && value.value > 1) fail(ErrorClass.PROPERTY, ErrorCode.VALUE_OUT_OF_RANGE);
  if (kind === 'real' && !Number.isFinite(value.value)) fail(ErrorClass.PROPERTY, ErrorCode.VALUE_OUT_OF_RANGE);
}

function single(values) {
  if (values.length !== 1) fail(ErrorClass.PROPERTY, ErrorCode.INVALID_DATA_TYPE);
  return values[0];
}

function makePoint(name, instance) {
  const t = TYPES[name];
  const obj = {
    id: { type: t.type, instance },
    name: `${t.prefix}-${instance}`,
    description: `${name} ${instance}`,
    outOfService: false,
    pv: t.pv === 'real' ? app.real(20 + instance / 2) : app.enum(0),
    slots: new Array(PRIORITY_SLOTS).fill(null),
    relinquish: t.pv === 'real' ? app.real(0) : app.enum(0),
  };
  const presentValue = () => (t.commandable ? obj.slots.find((s) => s !== null) || obj.relinquish : obj.pv);
  const props = {
    [P.PRESENT_VALUE]: prop(() => [presentValue()], {
      write: (values, priority) => {
        const v = single(values);
        if (t.commandable) {
          if (v.type !== ApplicationTag.NULL) checkPvValue(t.pv, v);
          obj.slots[priority - 1] = v.type === ApplicationTag.NULL ? null : v;
          return;
        }
        if (!obj.outOfService) fail(ErrorClass.PROPERTY, ErrorCode.WRITE_ACCESS_DENIED);
        checkPvValue(t.pv, v);
        obj.pv = v;
      },
    }),
    [P.DESCRIPTION]: prop(() => [app.string(obj.description)], {
      optional: true,
      write: (values) => {
        const v = single(values);
        if (v.type !== ApplicationTag.CHARACTER_STRING) fail(ErrorClass.PROPERTY, ErrorCode.INVALID_DATA_TYPE);
        obj.description = v.value;
      },
    }),
    [P.STATUS_FLAGS]: prop(() => [app.bits(obj.outOfService
      ? new StatusFlagsBitString(bacnet.StatusFlags.OUT_OF_SERVICE) : new StatusFlagsBitString())]),
    [P.EVENT_STATE]: prop(() => [app.enum(0)]),
    [P.OUT_OF_SERVICE]: prop(() => [app.bool(obj.outOfService)], {
      write: (values) => {
        const v = single(values);
        if (v.type !== ApplicationTag.BOOLEAN) fail(ErrorClass.PROPERTY, ErrorCode.INVALID_DATA_TYPE);
        obj.outOfService = v.value;
      },
    }),
  };
  if (t.units) props[P.UNITS] = prop(() => [app.enum(62)]); // degrees-celsius
  if (t.polarity) props[P.POLARITY] = prop(() => [app.enum(0)]);
  if (t.commandable) {
    props[P.PRIORITY_ARRAY] = prop(() => obj.slots.map((s) => s || app.null()), { array: true });
    props[P.RELINQUISH_DEFAULT] = prop(() => [obj.relinquish], {
      write: (values) => {
        const v = single(values);
        checkPvValue(t.pv, v);
        obj.relinquish = v;
      },
    });
  }
  return finishObject(obj, props);
}

function makeDevice(config, objects) {
  const dev = { id: { type: OT.DEVICE, instance: config.instance }, name: config.name };
  const allIds = () => [dev, ...objects].map((o) => app.oid(o.id.type, o.id.instance));
  const servicesSupported = new ServicesSupportedBitString(
    ServicesSupported.READ_PROPERTY, ServicesSupported.READ_PROPERTY_MULTIPLE,
    ServicesSupported.WRITE_PROPERTY, ServicesSupported.WHO_IS, ServicesSupported.I_AM);
  const types = new ObjectTypesSupportedBitString(ObjectTypesSupported.DEVICE,
    ...Object.values(TYPES).map((t) => t.type));
  const props = {
    [P.SYSTEM_STATUS]: prop(() => [app.enum(0)]), // operational
    [P.VENDOR_NAME]: prop(() => [app.string('Quarrow test peers')]),
    [P.VENDOR_IDENTIFIER]: prop(() => [app.uint(config.vendor)]),
    [P.MODEL_NAME]: prop(() => [app.string('scripted peer device')]),
    [P.FIRMWARE_REVISION]: prop(() => [app.string('1.0')]),
    [P.APPLICATION_SOFTWARE_VERSION]: prop(() => [app.string('1.0')]),
    [P.DESCRIPTION]: prop(() => [app.string('Scripted BACnet/IP peer')], { optional: true }),
    [P.PROTOCOL_VERSION]: prop(() => [app.uint(1)]),
    [P.PROTOCOL_REVISION]: prop(() => [app.uint(14)]),
    [P.PROTOCOL_SERVICES_SUPPORTED]: prop(() => [app.bits(servicesSupported)]),
    [P.PROTOCOL_OBJECT_TYPES_SUPPORTED]: prop(() => [app.bits(types)]),
    [P.OBJECT_LIST]: prop(allIds, { array: true }),
    [P.MAX_APDU_LENGTH_ACCEPTED]: prop(() => [app.uint(common.MAX_APDU)]),
    [P.SEGMENTATION_SUPPORTED]: prop(() => [app.enum(Segmentation.NO_SEGMENTATION)]),
    [P.APDU_TIMEOUT]: prop(() => [app.uint(3000)]),
    [P.NUMBER_OF_APDU_RETRIES]: prop(() => [app.uint(3)]),
    [P.DEVICE_ADDRESS_BINDING]: prop(() => []),
    [P.DATABASE_REVISION]: prop(() => [app.uint(1)]),
  };
  return finishObject(dev, props);
}

// Adds the properties every object has, including its property list.
function finishObject(obj, props) {
  const listed = Object.keys(props).map(Number);
  props[P.OBJECT_IDENTIFIER] = prop(() => [app.oid(obj.id.type, obj.id.instance)]);
  props[P.OBJECT_NAME] = prop(() => [app.string(obj.name)]);
  props[P.OBJECT_TYPE] = prop(() => [app.enum(obj.id.type)]);
  props[P.PROPERTY_LIST] = prop(() => listed.map((id) => app.enum(id)), { array: true });
  obj.props = props;
  obj.order = [P.OBJECT_IDENTIFIER, P.OBJECT_NAME, P.OBJECT_TYPE, ...listed, P.PROPERTY_LIST];
  return obj;
}

function parseObjectsOption(text) {
  const list = [];
  for (const part of String(text).split(',').filter(Boolean)) {
    const [name, countText] = part.split(':');
    if (!TYPES[name]) throw new Error(`unsupported object type: ${name}`);
    const count = common.parseUint(countText === undefined ? '1' : countText, `count of ${name}`, MAX_OBJECTS);
    for (let i = 1; i <= count; i++) list.push(makePoint(name, i));
  }
  if (list.length > MAX_OBJECTS) throw new Error(`at most ${MAX_OBJECTS} objects`);
  return list;
}

class Device {
  constructor(config) {
    this.config = config;
    this.objects = parseObjectsOption(config.objects);
    this.device = makeDevice(config, this.objects);
    this.byKey = new Map([this.device, ...this.objects].map((o) => [`${o.id.type}:${o.id.instance}`, o]));
  }

  find(oid) {
    const instance = oid.type === OT.DEVICE && oid.instance === common.WILDCARD_INSTANCE
      ? this.config.instance : oid.instance;
    return this.byKey.get(`${oid.type}:${instance}`);
  }

  // Value of one property, or of one element when index is given (0 = size).
  read(oid, propertyId, index) {
    const obj = this.find(oid);
    if (!obj) fail(ErrorClass.OBJECT, ErrorCode.UNKNOWN_OBJECT);
    const p = obj.props[propertyId];
    if (!p) unknownProperty();
    const values = p.read();
    if (index === ASN1_ARRAY_ALL) return values;
    if (!p.array) fail(ErrorClass.PROPERTY, ErrorCode.PROPERTY_IS_NOT_AN_ARRAY);
    if (index === 0) return [app.uint(values.length)];
    if (index > values.length) fail(ErrorClass.PROPERTY, ErrorCode.INVALID_ARRAY_INDEX);
    return [values[index - 1]];
  }

  write(oid, propertyId, index, values, priority) {
    const obj = this.find(oid);
    if (!obj) fail(ErrorClass.OBJECT, ErrorCode.UNKNOWN_OBJECT);
    const p = obj.props[propertyId];
    if (!p) unknownProperty();
    if (!p.write) fail(ErrorClass.PROPERTY, ErrorCode.WRITE_ACCESS_DENIED);
    if (index !== ASN1_ARRAY_ALL) fail(ErrorClass.PROPERTY, ErrorCode.PROPERTY_IS_NOT_AN_ARRAY);
    p.write(values, priority);
  }

  // Results of one ReadPropertyMultiple access specification, errors inline.
  readAccess(spec) {
    const obj = this.find(spec.objectId);
    const objectId = obj ? obj.id : spec.objectId;
    const values = [];
    for (const ref of spec.properties) {
      const ids = obj ? this.expand(obj, ref.id) : [ref.id];
      if (obj && ids.length === 0) continue;
      for (const id of ids) {
        const index = ids.length === 1 && ids[0] === ref.id ? ref.index : ASN1_ARRAY_ALL;
        try {
          values.push({ property: { id, index }, value: this.read(objectId, id, index) });
        } catch (e) {
          if (!(e instanceof Failure)) throw e;
          values.push({
            property: { id, index },
            value: [{ value: { type: 'BacnetError', errorClass: e.errorClass, errorCode: e.errorCode } }],
          });
        }
      }
    }
    return { objectId, values };
  }

  expand(obj, id) {
    if (id === P.ALL) return obj.order;
    if (id === P.REQUIRED) return obj.order.filter((p) => !obj.props[p].optional);
    if (id === P.OPTIONAL) return obj.order.filter((p) => obj.props[p].optional);
    return [id];
  }
}

// Sends one APDU built by fill(buffer) back to the requester; answers with an
// Abort instead when the APDU is larger than the requester accepts.
function reply(client, receiver, fill, limit, invokeId) {
  const build = (encodeApdu) => {
    const buffer = { buffer: Buffer.alloc(REPLY_ROOM), offset: 4 };
    baNpdu.encode(buffer, NpduControlPriority.NORMAL_MESSAGE, receiver);
    const start = buffer.offset;
    encodeApdu(buffer);
    return { buffer, size: buffer.offset - start };
  };
  let out = build(fill);
  let tooBig = false;
  if (out.size > limit) {
    tooBig = true;
    out = build((b) => baApdu.encodeAbort(b, PduType.ABORT | 1, invokeId, AbortReason.SEGMENTATION_NOT_SUPPORTED));
  }
  client.sendBvlc(receiver, out.buffer);
  return tooBig;
}

// Answers go straight back to the requester, also when a BBMD forwarded it.
function senderOf(content) {
  return { ...content.header.sender, forwardedFrom: null };
}

function limitOf(content) {
  return Math.min(MAX_APDU_OCTETS[content.maxApdu] || 50, common.MAX_APDU);
}

function answerConfirmed(client, content, service, work) {
  const receiver = senderOf(content);
  const record = { service, from: receiver.address, invokeId: content.invokeId };
  try {
    const result = work(record);
    const fill = result.fill || ((b) => baApdu.encodeSimpleAck(b, PduType.SIMPLE_ACK, result.service, content.invokeId));
    record.reply = result.fill ? 'ack' : 'simple-ack';
    if (reply(client, receiver, fill, limitOf(content), content.invokeId)) {
      record.reply = 'abort';
      record.abort = 'segmentation-not-supported';
    }
  } catch (e) {
    if (!(e instanceof Failure)) {
      // A fault of this script, not of the requester: stop loudly.
      process.stderr.write(`device: ${service} failed: ${e.stack}\n`);
      process.exit(70);
    }
    record.reply = 'error';
    record.error = { class: e.errorClass, code: e.errorCode };
    reply(client, receiver, (b) => {
      baApdu.encodeError(b, PduType.ERROR, SVC[service.toUpperCase().replace(/-/g, '_')], content.invokeId);
      services.ErrorService.encode(b, e.errorClass, e.errorCode);
    }, limitOf(content), content.invokeId);
  }
  common.log(record);
}

function serve(client, device) {
  const { instance, vendor } = device.config;
  client.on('whoIs', (content) => {
    const { lowLimit, highLimit } = content.payload;
    const inRange = lowLimit === undefined || (instance >= lowLimit && instance <= highLimit);
    const receiver = senderOf(content);
    if (inRange) {
      reply(client, receiver, (b) => {
        baApdu.encodeUnconfirmedServiceRequest(b, PduType.UNCONFIRMED_REQUEST, UnconfirmedServiceChoice.I_AM);
        services.IAm.encode(b, instance, common.MAX_APDU, Segmentation.NO_SEGMENTATION, vendor);
      }, common.MAX_APDU, 0);
    }
    common.log({ service: 'who-is', from: receiver.address, low: lowLimit ?? null, high: highLimit ?? null,
      reply: inRange ? 'i-am' : 'none' });
  });

  client.on('readProperty', (content) => answerConfirmed(client, content, 'read-property', (record) => {
    const { objectId, property } = content.payload;
    Object.assign(record, { object: common.formatObject(objectId), property: property.id,
      index: property.index === ASN1_ARRAY_ALL ? null : property.index });
    const values = device.read(objectId, property.id, property.index);
    const oid = device.find(objectId).id;
    return {
      fill: (b) => {
        baApdu.encodeComplexAck(b, PduType.COMPLEX_ACK, SVC.READ_PROPERTY, content.invokeId);
        services.ReadProperty.encodeAcknowledge(b, oid, property.id, property.index, values);
      },
    };
  }));

  client.on('readPropertyMultiple', (content) => answerConfirmed(client, content, 'read-property-multiple', (record) => {
    const results = content.payload.properties.map((spec) => device.readAccess(spec));
    record.objects = results.map((r) => common.formatObject(r.objectId));
    record.results = results.reduce((n, r) => n + r.values.length, 0);
    record.errors = results.reduce((n, r) => n + r.values.filter((v) => v.value[0]?.value?.type === 'BacnetError').length, 0);
    return {
      fill: (b) => {
        baApdu.encodeComplexAck(b, PduType.COMPLEX_ACK, SVC.READ_PROPERTY_MULTIPLE, content.invokeId);
        services.ReadPropertyMultiple.encodeAcknowledge(b, results);
      },
    };
  }));

  client.on('writeProperty', (content) => answerConfirmed(client, content, 'write-property', (record) => {
    const { objectId, value } = content.payload;
    Object.assign(record, { object: common.formatObject(objectId), property: value.property.id,
      index: value.property.index === ASN1_ARRAY_ALL ? null : value.property.index,
      priority: value.priority, value: value.value.map((v) => v.value) });
    device.write(objectId, value.property.id, value.property.index, value.value, value.priority);
    return { service: SVC.WRITE_PROPERTY };
  }));
}

function main() {
  const { options } = common.parseArgs(process.argv.slice(2), ['log-packets']);
  const config = {
    bind: options.bind || '127.0.0.2',
    port: common.parseUint(options.port ?? '47901', 'port', 65535),
    instance: common.parseUint(options.instance ?? '1234', 'device instance', common.WILDCARD_INSTANCE - 1),
    vendor: common.parseUint(options.vendor ?? '999', 'vendor identifier', 65535),
    objects: options.objects ?? 'analog-input:2,analog-output:2,binary-value:1',
    lifetime: common.parseUint(options.lifetime ?? '600', 'lifetime', 86400),
  };
  config.name = options.name || `Peer Device ${config.instance}`;
  if (config.port === 47808) throw new Error('port 47808 is reserved for real networks; pick another');
  const device = new Device(config);
  const transport = new common.UdpTransport({
    bind: config.bind,
    port: config.port,
    onPacket: (dir, peer, data, error) => {
      if (error) common.log({ packet: dir, peer, hex: data.toString('hex'), detail: error.message });
      else if (options['log-packets']) common.log({ packet: dir, peer, hex: data.toString('hex') });
    },
  });
  const client = new bacnet.default({ transport, apduTimeout: 3000 });
  client.on('error', (err) => {
    process.stderr.write(`device: ${err.message}\n`);
    process.exit(1);
  });
  serve(client, device);
  transport.on('listening', (addr) => process.stdout.write(`READY ${addr.port}\n`));
  // Bounded run: the device stops by itself even if its test forgets it.
  setTimeout(() => process.exit(0), config.lifetime * 1000).unref();
  const stop = () => { client.close(); process.exit(0); };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

try {
  main();
} catch (e) {
  process.stderr.write(`device: ${e.message}\n`);
  process.exit(64);
}
