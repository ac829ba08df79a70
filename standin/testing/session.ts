// Signed-in sockets for tests.
import type { Standins } from "../index.ts";
import { signIn } from "./browser.ts";
import { socketUrl, TestSocket } from "./socketClient.ts";

/** An access token for the user, through the browser sign-in. */
export async function accessTokenFor(standins: Standins, userId: string): Promise<string> {
  standins.control.setSignInUser(userId);
  try {
    return (await signIn(standins.urls.auth)).access_token;
  } finally {
    standins.control.setSignInUser(standins.options.signInUserId);
  }
}

/** An open socket of the user, with the query keys the program sends. */
export async function connectAs(
  standins: Standins,
  userId: string,
  extra: Record<string, string> = {},
): Promise<TestSocket> {
  const token = await accessTokenFor(standins, userId);
  const socket = await TestSocket.connect(socketUrl(standins.urls.ws, { token, ...extra, caps: "open_chat" }));
  if (!socket.isOpen) throw new Error(`socket refused: ${JSON.stringify(await socket.closed)}`);
  return socket;
}
