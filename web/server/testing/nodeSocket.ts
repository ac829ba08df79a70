// The `ws` package's socket in the shape the real-time client takes, as the
// page's WebSocket behaves (text frames arrive as strings), for tests that
// run the client in Node against the stand-ins. Test-only.
import { WebSocket } from "ws";
import type { RawData } from "ws";
import type { SocketLike } from "../realtimeClient";

function textOf(data: RawData): string {
  if (Array.isArray(data)) return Buffer.concat(data).toString("utf8");
  return Buffer.from(data as ArrayBuffer).toString("utf8");
}

export interface NodeSocket {
  socket: SocketLike;
  ws: WebSocket;
}

/** Opens `url`; `onSend` sees every frame the client writes. */
export function openNodeSocket(url: string, onSend?: (data: string) => void): NodeSocket {
  const ws = new WebSocket(url);
  const socket: SocketLike = {
    get readyState() {
      return ws.readyState;
    },
    onopen: null,
    onclose: null,
    onmessage: null,
    onerror: null,
    send: (data) => {
      onSend?.(data);
      ws.send(data);
    },
    close: (code, reason) => ws.close(code, reason),
  };
  ws.on("open", () => socket.onopen?.());
  ws.on("close", (code: number, reason: Buffer) => socket.onclose?.({ code, reason: reason.toString() }));
  ws.on("message", (data: RawData, isBinary: boolean) => socket.onmessage?.({ data: isBinary ? data : textOf(data) }));
  ws.on("error", () => socket.onerror?.());
  return { socket, ws };
}
