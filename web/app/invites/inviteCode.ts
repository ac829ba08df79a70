// Which texts are invite links, and the code each one carries: the public web
// site's "/i/<code>" address, and the program's own "halvoren://i/<code>" and
// "halvoren://invite?code=<code>" links.
import { webSiteUrl } from "../../server/serverConfig";

/** The site's host without "www.", or null when the configured address does not parse. */
function bareSiteHost(webSite: string): string | null {
  try {
    return new URL(webSite).host.replace(/^www\./, "");
  } catch {
    return null;
  }
}

function pathPieces(url: URL): string[] {
  return url.pathname.split("/").filter((piece) => piece !== "");
}

/** The invite code of `text`, or null when it is no invite link. Never throws. */
export function parseInviteCode(text: string, webSite: string = webSiteUrl()): string | null {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return null;
  }
  if (url.protocol === "https:") {
    const host = bareSiteHost(webSite);
    if (host === null || (url.host !== host && url.host !== `www.${host}`)) return null;
    const [first, code] = pathPieces(url);
    return first === "i" && code !== undefined ? code : null;
  }
  if (url.protocol === "halvoren:") {
    if (url.host === "i") return pathPieces(url)[0] ?? null;
    if (url.host === "invite") return url.searchParams.get("code");
  }
  return null;
}
