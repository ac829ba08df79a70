// fetch() through the shell's native HTTP client: free of the web view's
// cross-origin rules, held to the URLs the shell admits. The request body
// travels to the shell as raw bytes in one piece; the response body streams
// back one chunk per call, so a large download is never held whole here.
// Loaded on first use only.
import { expectNumber, invoke, invokeBytes, isRecord, shellFailure, unexpectedAnswer, type CommandArgs } from "./core";
import { encodeFormData } from "./formBody";

/** A fetch init, plus the native client's own limits. */
export interface ShellFetchInit extends RequestInit {
  /** Milliseconds allowed until the request is written to a connection. */
  connectTimeout?: number;
  /** Redirects followed at most (20 when not given). */
  maxRedirections?: number;
}

interface ResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
}

// Statuses whose responses have no body (a Response refuses one for them).
const NULL_BODY_STATUSES: ReadonlySet<number> = new Set([101, 103, 204, 205, 304]);
const REDIRECT_STATUSES: ReadonlySet<number> = new Set([301, 302, 303, 307, 308]);

function isHeaderPair(value: unknown): value is [string, string] {
  if (!Array.isArray(value) || value.length !== 2) return false;
  const pair: readonly unknown[] = value;
  const [name, text] = pair;
  return typeof name === "string" && typeof text === "string";
}

function toHead(cmd: string, answer: unknown): ResponseHead {
  if (isRecord(answer) && typeof answer.status === "number" && Array.isArray(answer.headers)) {
    const headers: readonly unknown[] = answer.headers;
    if (headers.every(isHeaderPair)) {
      return {
        status: answer.status,
        statusText: typeof answer.statusText === "string" ? answer.statusText : "",
        url: typeof answer.url === "string" ? answer.url : "",
        headers: [...headers],
      };
    }
  }
  return unexpectedAnswer(cmd, answer, "a response head {status, statusText, url, headers}");
}

/** Why the page aborted, as an error ("AbortError" unless it gave its own). */
function abortReason(signal: AbortSignal): Error {
  const reason: unknown = signal.reason;
  if (reason instanceof Error) return reason;
  return new DOMException(typeof reason === "string" ? reason : "The request was aborted.", "AbortError");
}

function forget(cmd: string, rid: number): void {
  invoke(cmd, { rid }).catch((error: unknown) => {
    console.warn(`[http] ${cmd} ${rid} failed:`, error);
  });
}

/** Settles with `work`, or rejects with the abort reason as soon as `signal` aborts. */
function untilAborted<T>(work: Promise<T>, signal: AbortSignal): Promise<T> {
  if (signal.aborted) return Promise.reject(abortReason(signal));
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(abortReason(signal));
    signal.addEventListener("abort", onAbort, { once: true });
    work.then(resolve, reject).finally(() => signal.removeEventListener("abort", onAbort));
  });
}

function bodyStream(rid: number, signal: AbortSignal): ReadableStream<Uint8Array> {
  let finished = false;
  let stopAbort = () => {};
  const end = () => {
    finished = true;
    stopAbort();
  };
  return new ReadableStream<Uint8Array>({
    start(controller) {
      const onAbort = () => {
        if (finished) return;
        end();
        forget("plugin:http|fetch_cancel_body", rid);
        controller.error(abortReason(signal));
      };
      signal.addEventListener("abort", onAbort);
      stopAbort = () => signal.removeEventListener("abort", onAbort);
    },
    async pull(controller) {
      const cmd = "plugin:http|fetch_read_body";
      let chunk: unknown;
      try {
        chunk = await invokeBytes(cmd, { rid });
      } catch (error) {
        // A failed read has already ended the request in the shell.
        if (!finished) {
          end();
          controller.error(error);
        }
        return;
      }
      if (finished) return;
      if (chunk instanceof ArrayBuffer) {
        controller.enqueue(new Uint8Array(chunk));
      } else if (isRecord(chunk) && chunk.done === true) {
        end();
        controller.close();
      } else {
        end();
        forget("plugin:http|fetch_cancel_body", rid);
        controller.error(`${cmd} answered ${JSON.stringify(chunk)}; expected bytes or {done: true}`);
      }
    },
    cancel() {
      if (finished) return;
      end();
      forget("plugin:http|fetch_cancel_body", rid);
    },
  });
}

/** The init with its form written out as multipart bytes (see formBody.ts). */
async function withFormBytes(init: RequestInit, form: FormData): Promise<RequestInit> {
  const encoded = await encodeFormData(form);
  const headers = new Headers(init.headers);
  if (!headers.has("content-type")) headers.set("content-type", encoded.contentType);
  return { ...init, headers, body: encoded.bytes };
}

/** Like the web view's fetch, through the shell's HTTP client. */
export async function fetch(input: RequestInfo | URL, init: ShellFetchInit = {}): Promise<Response> {
  const { connectTimeout, maxRedirections, ...given } = init;
  const requestInit = given.body instanceof FormData ? await withFormBytes(given, given.body) : given;
  // The Request does what fetch does with the arguments: method and header
  // checks, the body's bytes and its Content-Type.
  const request = new Request(input, requestInit);
  // The caller's own signal where it gave one: the Request's copy only
  // follows it, through the engine's bookkeeping.
  const signal = given.signal ?? request.signal;
  const body = request.body === null ? undefined : await untilAborted(request.arrayBuffer(), signal);

  const clientConfig: CommandArgs = {
    method: request.method,
    url: request.url,
    headers: [...request.headers],
    connectTimeout,
    maxRedirections: request.redirect === "follow" ? maxRedirections : 0,
  };
  const started = invokeBytes("plugin:http|fetch", { clientConfig }, body).then((answer) =>
    expectNumber("plugin:http|fetch", answer),
  );
  // Until the response head is here, an abort ends the request in the
  // shell, also one that comes before the shell has named it.
  const cancelRequest = () => {
    started.then((rid) => forget("plugin:http|fetch_cancel", rid)).catch(() => {});
  };
  signal.addEventListener("abort", cancelRequest, { once: true });
  let head: ResponseHead;
  let rid: number;
  try {
    rid = await untilAborted(started, signal);
    head = toHead("plugin:http|fetch_send", await untilAborted(invoke("plugin:http|fetch_send", { rid }), signal));
  } finally {
    signal.removeEventListener("abort", cancelRequest);
  }

  if (request.redirect === "error" && REDIRECT_STATUSES.has(head.status)) {
    forget("plugin:http|fetch_cancel_body", rid);
    return shellFailure(`${request.url} answered the redirect ${head.status}, and redirects were refused`);
  }
  if (head.status < 200 || head.status > 599) {
    forget("plugin:http|fetch_cancel_body", rid);
    return shellFailure(`${request.url} answered the status ${head.status}, which a response cannot carry`);
  }
  const noBody = NULL_BODY_STATUSES.has(head.status) || request.method === "HEAD";
  if (noBody) forget("plugin:http|fetch_cancel_body", rid);
  const response = new Response(noBody ? null : bodyStream(rid, signal), {
    status: head.status,
    statusText: head.statusText,
    headers: head.headers,
  });
  // A constructed Response has no URL of its own; give it the final one.
  Object.defineProperty(response, "url", { value: head.url || request.url });
  return response;
}
