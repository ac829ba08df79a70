// What the program ships that others made: the libraries bundled into the
// page, the built-in font and the reaction artwork, each with its licence.
// Group titles and notes are in Korean and English; the other languages
// read the English ones.

export interface LocalText {
  ko: string;
  en: string;
}

export interface LicenseItem {
  name: string;
  /** The package.json dependency this item stands for, when it is one. */
  packageName?: string;
  /** The font family the style sheet uses, when the item is a font. */
  fontFamily?: string;
  license: string;
  rights: string;
  homepage: string;
  modifications?: LocalText;
}

export interface LicenseGroup {
  id: string;
  title: LocalText;
  items: readonly LicenseItem[];
}

function mitLibrary(packageName: string, rights: string, homepage: string): LicenseItem {
  return { name: packageName, packageName, license: "MIT", rights, homepage };
}

export const LICENSE_GROUPS: readonly LicenseGroup[] = [
  {
    id: "libraries",
    title: { ko: "라이브러리", en: "Libraries" },
    items: [
      mitLibrary("react", "Copyright (c) Meta Platforms, Inc. and affiliates.", "https://react.dev/"),
      mitLibrary("react-dom", "Copyright (c) Meta Platforms, Inc. and affiliates.", "https://react.dev/"),
      mitLibrary("i18next", "Copyright (c) 2011-present i18next", "https://www.i18next.com"),
      mitLibrary("react-i18next", "Copyright (c) 2015-present i18next", "https://github.com/i18next/react-i18next"),
      mitLibrary("@phosphor-icons/react", "Copyright (c) 2020 Phosphor Icons", "https://phosphoricons.com"),
      mitLibrary(
        "clsx",
        "Copyright (c) Luke Edwards <luke.edwards05@gmail.com> (lukeed.com)",
        "https://github.com/lukeed/clsx",
      ),
      mitLibrary("date-fns", "Copyright (c) 2021 Sasha Koss and Lesha Koss", "https://github.com/date-fns/date-fns"),
      mitLibrary(
        "react-datepicker",
        "Copyright (c) 2014-2025 HackerOne Inc and individual contributors",
        "https://github.com/Hacker0x01/react-datepicker",
      ),
      mitLibrary("lottie-web", "Copyright (c) 2015 Bodymovin", "https://github.com/airbnb/lottie-web"),
      mitLibrary("qrcode", "Copyright (c) 2012 Ryan Day", "https://github.com/soldair/node-qrcode"),
      mitLibrary("swiper", "Copyright (c) 2019 Vladimir Kharlampidi", "https://swiperjs.com"),
      {
        name: "mediabunny",
        packageName: "mediabunny",
        license: "MPL-2.0",
        rights: "Copyright (c) Vanilagy",
        homepage: "https://mediabunny.dev/",
      },
    ],
  },
  {
    id: "fonts",
    title: { ko: "글꼴", en: "Fonts" },
    items: [
      {
        name: "Pretendard",
        packageName: "pretendard",
        fontFamily: "Pretendard",
        license: "OFL-1.1",
        rights:
          "Copyright (c) 2021, Kil Hyung-jin (https://github.com/orioncactus/pretendard), with Reserved Font Name Pretendard.",
        homepage: "https://github.com/orioncactus/pretendard",
      },
    ],
  },
  {
    id: "artwork",
    title: { ko: "그림", en: "Artwork" },
    items: [
      {
        name: "Noto Emoji",
        license: "Apache-2.0",
        rights: "Copyright Google Inc.",
        homepage: "https://github.com/googlefonts/noto-emoji",
        modifications: {
          ko: "빠른 반응 그림 여덟 개를 Lottie 애니메이션으로 바꾸고 여백을 두어 움직임을 더했으며, 정지 그림은 96 x 96 픽셀로 그렸습니다.",
          en: "Eight quick-reaction drawings were converted to Lottie animations with a margin and our own motion; the stills are rendered at 96 x 96 pixels.",
        },
      },
    ],
  },
];

/** Korean when the interface speaks Korean, else English. */
export function localText(text: LocalText, language: string): string {
  return language.startsWith("ko") ? text.ko : text.en;
}
