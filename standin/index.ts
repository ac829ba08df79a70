// Starts every stand-in server on loopback and answers their addresses, the
// control functions and a stop function. Tests call `startStandins()` with
// free ports; the local run goes through main.ts with the profile's ports.
import http from "node:http";
import { startAuthServer, CLIENT_ID } from "./auth/server.ts";
import type { AuthSettings } from "./auth/server.ts";
import { createRestHandler } from "./api/rest.ts";
import { CLOSE_AUTH, SocketHub } from "./api/socket.ts";
import { AccessTokenVerifier } from "./api/tokens.ts";
import { accountControl } from "./control/accountControl.ts";
import { boardControl } from "./control/boardControl.ts";
import { callControl } from "./control/callControl.ts";
import { contactsControl } from "./control/contactsControl.ts";
import type { StandinControl } from "./control/control.ts";
import { createControlServer } from "./control/server.ts";
import { forwardingControl } from "./control/forwardingControl.ts";
import { openChatControl } from "./control/openChatControl.ts";
import { attachForwarding } from "./forwarding/registry.ts";
import { closeServer, HttpError, listen, LOOPBACK } from "./lib/http.ts";
import { CallLog } from "./lib/log.ts";
import type { LogEntry } from "./lib/log.ts";
import { createObjectServer } from "./objects/server.ts";
import { ObjectStore } from "./objects/store.ts";
import { defaultOptions } from "./options.ts";
import type { ReleaseInfo, StandinOptions } from "./options.ts";
import { METHODS } from "./api/rpc/catalogue.ts";
import type { RpcMethodName } from "./records.ts";
import { RpcFault } from "./api/rpc/core.ts";
import { storeRawMessage } from "./api/rawMessage.ts";
import { publishFontFixtures } from "./storage/fontFixtures.ts";
import { publishBackgrounds } from "./storage/backgrounds.ts";
import { publishBoardPictures } from "./storage/boardPictures.ts";
import { publishStickerPictures } from "./storage/stickers.ts";
import { createStorageServer } from "./storage/server.ts";
import { StorageFaults } from "./storage/faults.ts";
import { createSiteServer, SiteFiles } from "./site/server.ts";
import { storeMessageWithFiles } from "./api/filesMessage.ts";
import { addFriendUsers } from "./world/bulkFriends.ts";
import { addGroupChannels } from "./world/groups.ts";
import { setInviteSite } from "./world/inviteLinks.ts";
import { accountOf } from "./world/account.ts";
import { safetyOf } from "./world/safety.ts";
import { SEED, seedWorld } from "./world/seed.ts";
import { stickersOf } from "./world/stickers.ts";
import { isPersonalTenant } from "./world/world.ts";
import type { World } from "./world/world.ts";

export { boardArticleId, SEED } from "./world/seed.ts";
export { addHistoryChannel } from "./world/history.ts";
export { STICKER_SEED } from "./world/stickers.ts";
export { OPEN_CHAT_SEED } from "./world/openChatSeed.ts";
export type { StandinOptions } from "./options.ts";

export interface StandinUrls {
  /** Base of the auth paths, ending with "/". */
  auth: string;
  /** Base of the REST paths (no trailing "/"). */
  api: string;
  ws: string;
  storage: string;
  objects: string;
  /** The public web site stand-in (pictures placed with `putSiteFile`). */
  site: string;
  control: string;
}

export interface Standins {
  urls: StandinUrls;
  options: StandinOptions;
  world: World;
  store: ObjectStore;
  control: StandinControl;
  stop(): Promise<void>;
}

export interface StartOptions extends Partial<Omit<StandinOptions, "ports">> {
  ports?: Partial<StandinOptions["ports"]>;
  /** Called with every log entry (the local run prints them). */
  onLogEntry?: (entry: LogEntry) => void;
}

export async function startStandins(overrides: StartOptions = {}): Promise<Standins> {
  const { onLogEntry, ports, ...rest } = overrides;
  const base = defaultOptions(SEED.users.alice);
  const options: StandinOptions = { ...base, ...rest, ports: { ...base.ports, ...ports } };
  const log = new CallLog(onLogEntry === undefined ? {} : { onEntry: onLogEntry });
  const world = seedWorld();
  setInviteSite(world, options.webUrl);
  addFriendUsers(world, options.extraFriends, SEED.users.alice);
  addGroupChannels(world, options.extraChannels);
  let release: ReleaseInfo = { ...options.release };
  const servers: http.Server[] = [];
  const closers: (() => Promise<void>)[] = [];

  try {
    const store = new ObjectStore();
    await publishFontFixtures(store);
    const objectServer = createObjectServer(store, log);
    servers.push(objectServer);
    store.baseUrl = `http://${LOOPBACK}:${await listen(objectServer, options.ports.objects)}`;

    publishBackgrounds(store);
    publishStickerPictures(store, stickersOf(world).packs);
    publishBoardPictures(store);
    const storageFaults = new StorageFaults();
    const storageServer = createStorageServer(store, options.storageSigningKey, log, storageFaults);
    servers.push(storageServer);
    const storageUrl = `http://${LOOPBACK}:${await listen(storageServer, options.ports.storage)}`;

    const site = new SiteFiles();
    const siteServer = createSiteServer(site, log);
    servers.push(siteServer);
    const siteUrl = `http://${LOOPBACK}:${await listen(siteServer, options.ports.site)}`;

    // The API listens first: its address names the resource the auth server issues tokens for.
    let apiHandler: http.RequestListener = (_req, res) => {
      res.writeHead(503);
      res.end();
    };
    const apiServer = http.createServer((req, res) => apiHandler(req, res));
    servers.push(apiServer);
    const apiUrl = `http://${LOOPBACK}:${await listen(apiServer, options.ports.api)}`;

    const settings: AuthSettings = {
      signInUserId: options.signInUserId,
      accessTokenTtl: options.accessTokenTtl,
      refreshTokenTtl: options.refreshTokenTtl,
      deviceCodeTtl: options.deviceCodeTtl,
      devicePollInterval: options.devicePollInterval,
    };
    const auth = await startAuthServer({ world, settings, apiResource: apiUrl, port: options.ports.auth, log });
    closers.push(() => auth.close());

    const verifier = new AccessTokenVerifier({ jwksUrl: `${auth.issuer}/jwks`, issuer: auth.issuer, audience: apiUrl });
    const hub = new SocketHub({ world, verifier, log, release: () => release });
    hub.attach(apiServer);
    // A deleted account's sockets close at once; its tokens name no account from then on.
    accountOf(world).onAccountDeleted = (userId) => hub.closeSockets(CLOSE_AUTH, "account deleted", { userId });
    // An account photo must be a file that was uploaded.
    accountOf(world).objectStored = (path) => store.objects.has(path);
    closers.push(() => Promise.resolve(hub.close()));
    const forwarding = attachForwarding(world);
    closers.push(() => Promise.resolve(forwarding.close()));
    apiHandler = createRestHandler({
      world,
      verifier,
      store,
      log,
      tokenEndpoint: `${auth.issuer}/oauth/token`,
      clientId: CLIENT_ID,
      release: () => release,
      uploads: {
        multipartThreshold: options.multipartThreshold,
        partSize: options.partSize,
        uploadUrlTtl: options.uploadUrlTtl,
      },
    });

    const account = accountControl(world, (userId, payload) => hub.toUsers([userId], "phone.verified", payload));
    site.completePhone = (ticket, phoneNumber) => account.completePhoneTicket(ticket, phoneNumber);
    const control: StandinControl = {
      injectPush: (frame, userId) => hub.inject(frame, userId === undefined ? {} : { userId }),
      injectRaw: (text, userId) => hub.injectRaw(text, userId === undefined ? {} : { userId }),
      setMethodRule: (method, rule) =>
        hub.setRule(method, { delayMs: rule.delayMs ?? 0, error: rule.error ?? null, remaining: rule.times ?? null }),
      clearMethodRules: (method) => hub.clearRules(method),
      holdMethod: (method, times) => hub.holdMethod(method, times ?? null),
      heldCalls: () => hub.heldCalls(),
      releaseHeld: (method, answer) => hub.releaseHeld(method, answer ?? true),
      closeSockets: (code, reason = "", userId) =>
        hub.closeSockets(code, reason, userId === undefined ? {} : { userId }),
      dropSockets: (userId) => hub.dropSockets(userId === undefined ? {} : { userId }),
      refuseSockets: (status) => hub.refuseSockets(status),
      approveDevice: (userCode, userId) =>
        auth.approveDevice(userCode, userId ?? settings.signInUserId ?? SEED.users.alice),
      denyDevice: (userCode) => auth.denyDevice(userCode),
      issuedUserCodes: () => auth.issuedUserCodes(),
      setSignInUser: (userId) => {
        settings.signInUserId = userId;
      },
      setRelease: (changes) => {
        release = { ...release, ...changes };
        return release;
      },
      failObjectPuts: (rule) => store.failPuts(rule),
      clearObjectRules: () => store.clearPutRules(),
      setObjectCors: (enabled) => {
        store.corsEnabled = enabled;
      },
      putStorageObject: (path, contentType, bytes) => store.put(path, bytes, contentType),
      removeStorageObject: (path) => store.objects.delete(path),
      failStorageGets: (rule) => storageFaults.add(rule),
      clearStorageFaults: () => storageFaults.clear(),
      putSiteFile: (path, contentType, bytes) => {
        site.put(path, contentType, bytes);
        return new URL(path, siteUrl).toString();
      },
      storeMessageWithFiles: (input) => storeMessageWithFiles(world, store, hub, input),
      sendMessage: (channelId, senderId, content) => {
        if (!world.users.has(senderId)) throw new HttpError(404, "not_found", "no such user");
        try {
          return hub.callAs(senderId, "sendMessage", { channel_id: channelId, type: "text", content });
        } catch (error) {
          if (error instanceof RpcFault) throw new HttpError(error.code, error.reason ?? "rpc_error", error.message);
          throw error;
        }
      },
      storeRawMessage: (input) => storeRawMessage(world, hub, input),
      rpcAs: (userId, method, params) => {
        const user = userId.toLowerCase();
        if (!world.users.has(user)) throw new HttpError(404, "not_found", "no such user");
        // The catalogue's own entries only, never what every object inherits.
        if (!Object.hasOwn(METHODS, method))
          return { error: new RpcFault(404, `Unknown method: ${method}`, "unknown_method").body() };
        try {
          return { result: hub.callAs(user, method as RpcMethodName, params) ?? {} };
        } catch (error) {
          if (error instanceof RpcFault) return { error: error.body() };
          throw error;
        }
      },
      addGroupChannels: (count, tenantId) => {
        if (tenantId !== undefined && !isPersonalTenant(tenantId) && !world.tenants.has(tenantId))
          throw new HttpError(404, "not_found", "no such workspace");
        return addGroupChannels(
          world,
          count,
          tenantId === undefined || isPersonalTenant(tenantId) ? undefined : tenantId,
        );
      },
      ...contactsControl(world, hub),
      ...callControl(world),
      ...forwardingControl(forwarding, world),
      ...openChatControl(world, hub),
      ...boardControl(world, store),
      ...account,
      setChannelBoardStats: (channelId, boardCount, articleCount) =>
        world.boardStats.set(channelId.toLowerCase(), { board_count: boardCount, article_count: articleCount }),
      setPinLimit: (limit) => {
        safetyOf(world).pinLimit = limit;
      },
      readLog: (afterSeq) => log.since(afterSeq),
      clearLog: () => log.clear(),
    };
    const controlServer = createControlServer(control);
    servers.push(controlServer);
    const controlUrl = `http://${LOOPBACK}:${await listen(controlServer, options.ports.control)}`;

    const urls: StandinUrls = {
      auth: `${auth.issuer}/`,
      api: apiUrl,
      ws: `ws://${LOOPBACK}:${new URL(apiUrl).port}/ws`,
      storage: storageUrl,
      objects: store.baseUrl,
      site: siteUrl,
      control: controlUrl,
    };
    const stop = async () => {
      for (const close of closers.reverse()) await close();
      await Promise.all(servers.map((server) => closeServer(server)));
    };
    return { urls, options, world, store, control, stop };
  } catch (error) {
    for (const close of closers.reverse()) await close().catch(() => undefined);
    await Promise.all(servers.map((server) => closeServer(server)));
    throw error;
  }
}
