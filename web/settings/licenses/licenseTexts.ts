// The full licence texts by identifier. Texts that ship with a package are
// taken from it at build time, so they cannot drift from what is bundled.
import mplText from "../../../node_modules/mediabunny/LICENSE?raw";
import oflText from "../../../node_modules/pretendard/dist/LICENSE.txt?raw";
import apacheText from "../../public/reactions/LICENSE?raw";

// Each MIT package's own rights line is shown as its notice; this is the
// shared permission text under it.
const MIT_TEXT = `MIT License

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.
`;

export const LICENSE_TEXTS: Readonly<Record<string, string>> = {
  MIT: MIT_TEXT,
  "Apache-2.0": apacheText,
  "MPL-2.0": mplText,
  "OFL-1.1": oflText,
};

/** The text of a licence; the identifier itself when no text is known. */
export function licenseText(identifier: string): string {
  return Object.hasOwn(LICENSE_TEXTS, identifier) ? (LICENSE_TEXTS[identifier] ?? identifier) : identifier;
}
