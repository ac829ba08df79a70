// The public web site's own pages that the program opens in the system
// browser: the home page, terms and privacy in English and Korean, and the
// phone verification page, which reads its ticket from the fragment (never
// sent to a server in a request line) and completes it once a number and
// the texted code are entered.

export interface SitePage {
  contentType: string;
  body: string;
}

const STYLE = "body{font-family:sans-serif;max-width:40em;margin:2em auto;line-height:1.5}";

function page(lang: string, title: string, body: string): SitePage {
  return {
    contentType: "text/html; charset=utf-8",
    body: `<!doctype html><html lang="${lang}"><head><meta charset="utf-8"><title>${title}</title><style>${STYLE}</style></head><body>${body}</body></html>`,
  };
}

const LEGAL: Record<string, Record<"terms" | "privacy", { title: string; text: string }>> = {
  en: {
    terms: { title: "Halvoren Terms of Service", text: "By using Halvoren you agree to use it lawfully and kindly." },
    privacy: { title: "Halvoren Privacy Policy", text: "Halvoren keeps only what it needs to deliver your messages." },
  },
  ko: {
    terms: { title: "Halvoren 이용약관", text: "Halvoren을 이용하면 법과 예의를 지켜 사용하는 데 동의하게 됩니다." },
    privacy: { title: "Halvoren 개인정보 처리방침", text: "Halvoren은 메시지 전달에 필요한 정보만 보관합니다." },
  },
};

// The script writes the ticket with textContent only and posts it as JSON to the
// site's own completion path, as the real page does after the code was texted.
const VERIFY_SCRIPT = `
const ticket = decodeURIComponent(location.hash.slice(1));
const status = document.getElementById("status");
document.getElementById("ticket").textContent = ticket === "" ? "(none)" : ticket;
document.getElementById("form").addEventListener("submit", async (event) => {
  event.preventDefault();
  const form = new FormData(event.target);
  const answer = await fetch("/verify-phone/complete", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ ticket, phone_number: form.get("phone_number"), code: form.get("code") }),
  });
  status.textContent = answer.ok ? "Verified. You can return to Halvoren." : "Verification failed (" + answer.status + ").";
});`;

const VERIFY_PAGE = page(
  "en",
  "Verify your phone number",
  `<h1>Verify your phone number</h1>
<p>Ticket: <code id="ticket"></code></p>
<form id="form">
<label>Phone number <input name="phone_number" type="tel" placeholder="+15555550123" required></label>
<label>Code <input name="code" inputmode="numeric" pattern="[0-9]{6}" required></label>
<button type="submit">Verify</button>
</form>
<p id="status" role="status"></p>
<script>${VERIFY_SCRIPT}</script>`,
);

export function sitePage(pathname: string): SitePage | undefined {
  if (pathname === "/") return page("en", "Halvoren", "<h1>Halvoren</h1><p>A messenger for the Linux desktop.</p>");
  if (pathname === "/verify-phone") return VERIFY_PAGE;
  const match = /^\/(en|ko)\/(terms|privacy)$/.exec(pathname);
  if (match === null) return undefined;
  const lang = match[1] as "en" | "ko";
  const legal = LEGAL[lang]?.[match[2] as "terms" | "privacy"];
  return legal === undefined ? undefined : page(lang, legal.title, `<h1>${legal.title}</h1><p>${legal.text}</p>`);
}
