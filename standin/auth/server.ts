// The auth stand-in: a real OpenID provider (oidc-provider) with the paths
// the program uses, one public client, PKCE S256, the device flow, rotating
// refresh tokens and JWT access tokens for the API. Sign-in and consent are
// answered on their own for the configured test user; device codes are
// approved or denied through the control API instead of a phone.
import { generateKeyPairSync, randomBytes } from "node:crypto";
import http from "node:http";
import Provider from "oidc-provider";
import type { Configuration, JWK, KoaContextWithOIDC } from "oidc-provider";
import { closeServer, HttpError, listen, LOOPBACK, requestUrl, sendError } from "../lib/http.ts";
import type { CallLog } from "../lib/log.ts";
import type { World } from "../world/world.ts";

export const CLIENT_ID = "halvoren-desktop";
export const APP_SCHEME_REDIRECT = "net.halvoren.desktop.app.client://oauth/callback";
/** Registered without a port: a loopback redirect may use any port. */
export const LOOPBACK_REDIRECT = "http://127.0.0.1/oauth/callback";
export const DEVICE_GRANT_TYPE = "urn:ietf:params:oauth:grant-type:device_code";
const RESOURCE_SCOPE = "api";

export interface AuthSettings {
  /** Who the browser sign-in signs in; null = the sign-in ends in access_denied. */
  signInUserId: string | null;
  accessTokenTtl: number;
  refreshTokenTtl: number;
  deviceCodeTtl: number;
  devicePollInterval: number;
}

export interface AuthServer {
  /** The issuer, which is also the base of every path (no trailing "/"). */
  readonly issuer: string;
  readonly port: number;
  approveDevice(userCode: string, userId: string): Promise<void>;
  denyDevice(userCode: string): Promise<void>;
  /** The user codes handed out so far, oldest first (what a phone would read from the QR code). */
  issuedUserCodes(): string[];
  close(): Promise<void>;
}

function signingKey(): JWK {
  const { privateKey } = generateKeyPairSync("rsa", { modulusLength: 2048 });
  return {
    ...(privateKey.export({ format: "jwk" }) as JWK),
    kid: randomBytes(8).toString("hex"),
    use: "sig",
    alg: "RS256",
  };
}

/** User codes are typed by people: case and separators do not count. */
export function normalizeUserCode(userCode: string): string {
  return userCode.toUpperCase().replace(/[^A-Z0-9]/g, "");
}

function isLoopbackOrigin(origin: string): boolean {
  try {
    const { hostname, protocol } = new URL(origin);
    return protocol === "http:" && (hostname === LOOPBACK || hostname === "localhost");
  } catch {
    return false;
  }
}

function configuration(world: World, settings: AuthSettings, apiResource: string): Configuration {
  return {
    clients: [
      {
        client_id: CLIENT_ID,
        application_type: "native",
        token_endpoint_auth_method: "none",
        grant_types: ["authorization_code", "refresh_token", DEVICE_GRANT_TYPE],
        response_types: ["code"],
        redirect_uris: [LOOPBACK_REDIRECT, APP_SCHEME_REDIRECT],
      },
    ],
    routes: {
      authorization: "/authorize",
      token: "/oauth/token",
      device_authorization: "/device_authorization",
      revocation: "/revoke",
      code_verification: "/device",
      jwks: "/jwks",
    },
    scopes: ["openid", "offline_access", "profile", "email"],
    claims: {
      openid: ["sub"],
      profile: ["name", "nickname", "preferred_username"],
      email: ["email", "email_verified"],
    },
    pkce: { required: () => true },
    jwks: { keys: [signingKey()] },
    cookies: { keys: [randomBytes(32).toString("hex")] },
    features: {
      devInteractions: { enabled: false },
      deviceFlow: { enabled: true },
      revocation: { enabled: true },
      resourceIndicators: {
        enabled: true,
        // Every token is for the API unless the request names another resource.
        defaultResource: () => apiResource,
        useGrantedResource: () => true,
        getResourceServerInfo: (_ctx, resource) => {
          if (resource !== apiResource) throw new Error(`unknown resource ${resource}`);
          return {
            scope: RESOURCE_SCOPE,
            audience: apiResource,
            accessTokenFormat: "jwt",
            accessTokenTTL: settings.accessTokenTtl,
            jwt: { sign: { alg: "RS256" } },
          };
        },
      },
    },
    // OpenID Connect keeps offline_access only with prompt=consent, which the
    // program does not send; the program still relies on a refresh token, so
    // every sign-in of the client gets one, and tokens outlive the browser
    // session.
    issueRefreshToken: (_ctx, client) => client.grantTypeAllowed("refresh_token"),
    expiresWithSession: () => false,
    rotateRefreshToken: () => true,
    ttl: {
      AccessToken: () => settings.accessTokenTtl,
      AuthorizationCode: 60,
      DeviceCode: () => settings.deviceCodeTtl,
      RefreshToken: () => settings.refreshTokenTtl,
      IdToken: 3600,
      Interaction: 600,
      Session: 24 * 3600,
      Grant: () => settings.refreshTokenTtl,
    },
    clientBasedCORS: (_ctx, origin) => isLoopbackOrigin(origin),
    interactions: { url: (_ctx, interaction) => `/interaction/${interaction.uid}` },
    findAccount: (_ctx, sub) => {
      const user = world.users.get(sub);
      if (user === undefined) return undefined;
      return {
        accountId: sub,
        claims: () => ({
          sub,
          name: user.nickname,
          nickname: user.nickname,
          preferred_username: user.username,
          email: user.email,
          email_verified: true,
        }),
      };
    },
  };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export async function startAuthServer(options: {
  world: World;
  settings: AuthSettings;
  apiResource: string;
  port: number;
  log: CallLog;
}): Promise<AuthServer> {
  const { world, settings, apiResource, log } = options;
  let handle: http.RequestListener = (_req, res) => {
    res.writeHead(503);
    res.end();
  };
  const server = http.createServer((req, res) => handle(req, res));
  const port = await listen(server, options.port);
  const issuer = `http://${LOOPBACK}:${port}`;
  const provider = new Provider(issuer, configuration(world, settings, apiResource));

  // device code -> when it was last polled and the interval it must keep.
  const polls = new Map<string, { last: number; interval: number }>();
  const userCodes: string[] = [];

  provider.use(async (ctx: KoaContextWithOIDC, next: () => Promise<void>) => {
    await next();
    const body: unknown = ctx.body;
    if (ctx.path === "/device_authorization" && ctx.status === 200 && isRecord(body)) {
      body.interval = settings.devicePollInterval;
      if (typeof body.user_code === "string") userCodes.push(body.user_code);
    }
    const params = ctx.oidc?.params;
    const grantType = typeof params?.grant_type === "string" ? params.grant_type : undefined;
    if (ctx.path === "/oauth/token" && grantType === DEVICE_GRANT_TYPE && typeof params?.device_code === "string") {
      // Polls faster than the interval are answered "slow_down", and the
      // interval grows by 5 s for that code, as RFC 8628 asks.
      const now = Date.now();
      const previous = polls.get(params.device_code);
      let interval = previous?.interval ?? settings.devicePollInterval;
      if (
        previous !== undefined &&
        isRecord(body) &&
        body.error === "authorization_pending" &&
        now - previous.last < interval * 1000
      ) {
        interval += 5;
        ctx.status = 400;
        ctx.body = { error: "slow_down", error_description: `poll at most every ${interval} s` };
      }
      polls.set(params.device_code, { last: now, interval });
    }
    const answer: unknown = ctx.body;
    log.add({
      server: "auth",
      kind: "http",
      name: ctx.method,
      path: ctx.originalUrl,
      status: ctx.status,
      detail: {
        ...(grantType === undefined ? {} : { grant_type: grantType }),
        ...(isRecord(answer) && typeof answer.error === "string" ? { error: answer.error } : {}),
      },
    });
  });

  async function finishInteraction(req: http.IncomingMessage, res: http.ServerResponse): Promise<void> {
    const details = await provider.interactionDetails(req, res);
    const { prompt, params, session } = details;
    if (prompt.name === "login") {
      const userId = settings.signInUserId;
      const result =
        userId !== null && world.users.has(userId)
          ? { login: { accountId: userId } }
          : { error: "access_denied", error_description: "sign-in refused" };
      await provider.interactionFinished(req, res, result, { mergeWithLastSubmission: false });
      return;
    }
    // Consent: grant whatever the client asked for.
    const accountId = session?.accountId;
    if (accountId === undefined) throw new HttpError(400, "invalid_request", "consent without a signed-in session");
    const grant =
      (details.grantId === undefined ? undefined : await provider.Grant.find(details.grantId)) ??
      new provider.Grant({ accountId, clientId: String(params.client_id) });
    const missing = prompt.details;
    if (Array.isArray(missing.missingOIDCScope)) grant.addOIDCScope(missing.missingOIDCScope.join(" "));
    if (Array.isArray(missing.missingOIDCClaims)) grant.addOIDCClaims(missing.missingOIDCClaims as string[]);
    if (isRecord(missing.missingResourceScopes)) {
      for (const [resource, scopes] of Object.entries(missing.missingResourceScopes)) {
        if (Array.isArray(scopes)) grant.addResourceScope(resource, scopes.join(" "));
      }
    }
    const grantId = await grant.save();
    await provider.interactionFinished(req, res, { consent: { grantId } }, { mergeWithLastSubmission: true });
  }

  const providerHandler = provider.callback();
  handle = (req, res) => {
    const url = requestUrl(req);
    if (!url.pathname.startsWith("/interaction/")) {
      void providerHandler(req, res);
      return;
    }
    finishInteraction(req, res).then(
      () =>
        log.add({ server: "auth", kind: "http", name: req.method ?? "", path: url.pathname, status: res.statusCode }),
      (error: unknown) => {
        const status = sendError(res, error);
        log.add({ server: "auth", kind: "http", name: req.method ?? "", path: url.pathname, status });
      },
    );
  };

  async function pendingDeviceCode(userCode: string) {
    const code = await provider.DeviceCode.findByUserCode(normalizeUserCode(userCode), { ignoreExpiration: true });
    if (code === undefined) throw new HttpError(404, "not_found", "no such user code");
    if (code.isExpired) throw new HttpError(410, "expired", "the user code has expired");
    if (code.error !== undefined || code.accountId !== undefined)
      throw new HttpError(409, "already_used", "the user code was already answered");
    return code;
  }

  return {
    issuer,
    port,
    async approveDevice(userCode, userId) {
      if (!world.users.has(userId)) throw new HttpError(404, "not_found", "no such user");
      const code = await pendingDeviceCode(userCode);
      const scope = typeof code.params?.scope === "string" ? code.params.scope : "openid";
      const grant = new provider.Grant({ accountId: userId, clientId: code.clientId ?? CLIENT_ID });
      grant.addOIDCScope(scope);
      grant.addResourceScope(apiResource, RESOURCE_SCOPE);
      const grantId = await grant.save();
      Object.assign(code, {
        accountId: userId,
        grantId,
        scope,
        authTime: Math.floor(Date.now() / 1000),
        resource: apiResource,
      });
      await code.save();
      log.add({ server: "auth", kind: "http", name: "device.approved", detail: { user_id: userId } });
    },
    async denyDevice(userCode) {
      const code = await pendingDeviceCode(userCode);
      Object.assign(code, { error: "access_denied", errorDescription: "denied on the phone" });
      await code.save();
      log.add({ server: "auth", kind: "http", name: "device.denied" });
    },
    issuedUserCodes: () => [...userCodes],
    close: () => closeServer(server),
  };
}
