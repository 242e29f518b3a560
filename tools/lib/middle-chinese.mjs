// Turns a Qieyun phonological position (npm package `qieyun`) into the six
// values the survey tables store: initial, rhyme, rhyme group, tone,
// openness and division, in the traditional-character spelling that Lirra's
// word tables use (the customary spelling of the dialect survey character list).
//
// The package describes every Guangyun reading in its "v2" analysis: the
// rhyme is named by its level-tone rhyme for all four tones ("舉平以賅上去入"),
// 寒/桓, 歌/戈 and 眞/諄 are merged and told apart by openness, labials and
// rhymes without an openness contrast carry no openness, and the light labials
// are not split from the heavy ones, and 元 is filed under 臻. The rule tables
// below undo exactly these points; everything else is taken as the package
// gives it.

// Level-tone rhyme name -> entering-tone rhyme name, for the rhymes with a
// stop coda. 痕 has no entering rhyme of its own in the survey list's
// vocabulary: its few entering readings are filed under 没.
export const ENTERING_RHYME = {
  東: '屋', 冬: '沃', 鍾: '燭', 江: '覺', 真: '質', 諄: '術', 臻: '櫛', 文: '物',
  欣: '迄', 元: '月', 魂: '没', 痕: '没', 寒: '曷', 桓: '末', 删: '鎋', 山: '黠',
  先: '屑', 仙: '薛', 陽: '藥', 唐: '鐸', 庚: '陌', 耕: '麥', 清: '昔', 青: '錫',
  蒸: '職', 登: '德', 侵: '緝', 覃: '合', 談: '盍', 鹽: '葉', 添: '帖', 咸: '洽',
  銜: '狎', 嚴: '業', 凡: '乏',
};

// The package's spelling of a rhyme or initial -> the survey list's spelling.
const RHYME_SPELLING = { 眞: '真', 刪: '删' };
const INITIAL_SPELLING = { 常: '禪', 孃: '娘' };

// Merged rhymes of the v2 analysis, split back into the Guangyun rhymes.
// The rhyme the Guangyun itself files the reading under (its "original rhyme",
// named by tone) decides; failing that, a rounded reading (合, or 歌 of
// division III) goes to the second rhyme of the pair.
const SPLIT = {
  真: { first: ['眞', '真', '軫', '震', '質'], second: ['諄', '準', '稕', '術'], to: '諄' },
  寒: { first: ['寒', '旱', '翰', '曷'], second: ['桓', '緩', '換', '末'], to: '桓' },
  歌: { first: ['歌', '哿', '箇'], second: ['戈', '果', '過'], to: '戈' },
};

// Openness by rhyme, used where the package leaves it open: labial initials,
// and rhymes without an openness contrast. This is the survey list's custom
// (通 遇 攝 and 凡 are rounded; light-labial rhymes file their labials as
// rounded; every other rhyme files its labials as unrounded). Entering
// readings use the rhyme of their level tone.
const ROUNDED_BY_DEFAULT = new Set([
  '東', '冬', '鍾', '魚', '虞', '模', '灰', '微', '廢', '文', '魂', '諄', '桓', '戈', '元', '陽', '凡',
]);
// Rhymes the package marks 開 only because they lack a contrast, but that the
// survey list files as rounded: 魚 stands with 虞 and 模 in 遇攝合口.
const ROUNDED_ALWAYS = new Set(['魚']);

// Rhymes of division III whose labials became labiodentals (輕脣音): their
// 幫滂並明 readings are written 非敷奉微. 明 of 東 and 尤 stayed bilabial
// (夢, 謀) and keeps its name.
const LIGHT_LABIAL_RHYMES = new Set(['東', '鍾', '微', '虞', '文', '元', '陽', '尤', '廢', '凡']);
const LIGHT_LABIAL = { 幫: '非', 滂: '敷', 並: '奉', 明: '微' };
const NASAL_STAYS_BILABIAL = new Set(['東', '尤']);

// Rhyme group (攝) of each level-tone rhyme, as the survey list files them.
// The package files 元 under 臻 as the rhyme tables did; the survey list, and
// dialectologists with it, file 元 under 山.
const GROUP_MEMBERS = {
  通: '東冬鍾', 江: '江', 止: '支脂之微', 遇: '魚虞模', 蟹: '齊佳皆灰咍祭泰夬廢',
  臻: '真諄臻文欣魂痕', 山: '元寒桓删山先仙', 效: '蕭宵肴豪', 果: '歌戈', 假: '麻',
  宕: '陽唐', 梗: '庚耕清青', 曾: '蒸登', 流: '尤侯幽', 深: '侵', 咸: '覃談鹽添咸銜嚴凡',
};
const GROUP_OF = Object.fromEntries(Object.entries(GROUP_MEMBERS).flatMap(([g, rs]) => [...rs].map((r) => [r, g])));

export const VOCABULARY = {
  initial: new Set('見來匣影定溪曉以心明疑精幫並端章清羣透從澄日禪滂生書知奉云邪泥非徹莊昌初崇微敷娘群船雲俟'),
  rhyme: new Set('陽真尤支仙脂虞寒模麻東齊之豪唐魚宵歌先侯屋青庚鍾灰魂侵微肴咍元鹽蕭清鐸質文覃曷錫職祭屑删薛覺昔蒸佳耕陌皆泰藥緝談燭山登麥合江没葉月德咸帖添黠桓戈物銜盍洽冬殷沃幽諄鎋痕狎夬業嚴廢凡末迄術欣櫛乏臻'),
  group: new Set('山止臻蟹遇梗宕效通咸流假曾果深江'),
  tone: new Set('平上去入'),
  openness: new Set('開合'),
  division: new Set(['一', '二', '三', '四', '三a', '三b']),
};

function levelRhyme(pos, originalRhyme) {
  let r = RHYME_SPELLING[pos.韻] ?? pos.韻;
  const split = SPLIT[r];
  if (split) {
    if (split.second.includes(originalRhyme)) r = split.to;
    else if (!split.first.includes(originalRhyme) && (pos.呼 === '合' || (r === '歌' && pos.等 === '三'))) r = split.to;
  }
  return r;
}

// pos: a qieyun 音韻地位; originalRhyme: the Guangyun rhyme of the reading (韻部原貌).
// Returns { initial, rhyme, group, tone, openness, division, level }.
export function surveyValues(pos, originalRhyme) {
  const level = levelRhyme(pos, originalRhyme);
  const tone = pos.聲;
  const rhyme = tone === '入' ? ENTERING_RHYME[level] : level;
  if (!rhyme) throw new Error(`no entering rhyme for ${pos.描述}`);

  let initial = INITIAL_SPELLING[pos.母] ?? pos.母;
  if (LIGHT_LABIAL[initial] && pos.等 === '三' && LIGHT_LABIAL_RHYMES.has(level)
      && !(initial === '明' && NASAL_STAYS_BILABIAL.has(level))) {
    initial = LIGHT_LABIAL[initial];
  }

  let openness = pos.呼;
  if (!openness || ROUNDED_ALWAYS.has(level)) openness = ROUNDED_BY_DEFAULT.has(level) ? '合' : '開';

  const division = pos.等 === '三' && pos.重紐 ? '三' + pos.重紐.toLowerCase() : pos.等;
  const group = GROUP_OF[level];
  if (!group) throw new Error(`no rhyme group for ${level}`);
  return { initial, rhyme, group, tone, openness, division, level };
}

// ---- Prediction of the Standard Chinese reflex, used only to pair a
// character's Mandarin readings with its Guangyun readings (which reading a
// survey list puts first, which example words belong to which reading).

const MANDARIN_INITIALS = {
  幫: ['b', 'p'], 滂: ['p', 'b'], 並: ['b', 'p'], 明: ['m'],
  非: ['f'], 敷: ['f'], 奉: ['f'], 微: [''],
  端: ['d', 't'], 透: ['t'], 定: ['d', 't'], 泥: ['n', 'l'], 娘: ['n'], 來: ['l'],
  知: ['zh', 'z'], 徹: ['ch', 'c'], 澄: ['zh', 'ch'],
  莊: ['zh', 'z'], 初: ['ch', 'c'], 崇: ['zh', 'ch', 'sh', 'z', 'c', 's'], 生: ['sh', 's'], 俟: ['s', 'sh'],
  章: ['zh'], 昌: ['ch'], 船: ['sh', 'ch'], 書: ['sh'], 禪: ['sh', 'ch', 'zh'], 日: ['r', ''],
  精: ['z', 'j'], 清: ['c', 'q'], 從: ['z', 'c', 'j', 'q'], 心: ['s', 'x'], 邪: ['s', 'x', 'c', 'q'],
  見: ['g', 'j', 'k'], 溪: ['k', 'q'], 羣: ['j', 'q', 'k', 'g'], 疑: ['', 'n'],
  影: [''], 曉: ['h', 'x'], 匣: ['h', 'x'], 云: [''], 以: ['', 'r'],
};
const PALATALS = new Set(['j', 'q', 'x']);
const VELAR_OR_SIBILANT = new Set(['見', '溪', '羣', '疑', '曉', '匣', '精', '清', '從', '心', '邪']);
const NG_GROUPS = new Set(['通', '江', '宕', '梗', '曾']);
const N_GROUPS = new Set(['臻', '山', '深', '咸']);

function expectedTones(v, voicing) {
  const fullyVoiced = voicing === '全濁';
  const sonorant = voicing === '次濁';
  switch (v.tone) {
    case '平': return fullyVoiced || sonorant ? [2] : [1];
    case '上': return fullyVoiced ? [4] : [3];
    case '去': return [4];
    default: return fullyVoiced ? [2] : sonorant ? [4] : [1, 2, 3, 4];
  }
}

// The Mandarin finals that the readings of a rhyme group usually give
// (non-entering / entering): a tie-breaker only, so a rough list will do.
const GROUP_FINALS = {
  通: ['ong iong eng', 'u v ou iou'],
  江: ['ang iang uang', 'uo o ve ao iao'],
  止: ['i ei uei er', ''],
  遇: ['u v', ''],
  蟹: ['ai ei uei i ie ua uai', ''],
  臻: ['en in uen vn', 'i u v e o'],
  山: ['an ian uan van', 'a e ie ve o uo'],
  效: ['ao iao', ''],
  果: ['e o uo ie ve a', ''],
  假: ['a ia ua e ie', ''],
  宕: ['ang iang uang', 'uo o e ve ao iao'],
  梗: ['eng ing ong iong', 'i e o ai ei'],
  曾: ['eng ing ong', 'e i ei o ai'],
  流: ['ou iou u ao', ''],
  深: ['en in', 'i e u'],
  咸: ['an ian', 'a e ia ie'],
};

// How well the Mandarin syllable {initial, final, tone} fits the Guangyun
// reading: 2 points each for tone, initial and coda, and 1 for a final of the
// kind the rhyme group usually gives. The neutral tone fits any.
export function mandarinFit(v, voicing, syl) {
  let score = 0;
  if (syl.tone === 5 || expectedTones(v, voicing).includes(syl.tone)) score += 2;
  let initials = MANDARIN_INITIALS[v.initial] ?? [];
  if (v.division === '一' && VELAR_OR_SIBILANT.has(v.initial)) initials = initials.filter((i) => !PALATALS.has(i));
  if (initials.includes(syl.initial)) score += 2;
  const coda = syl.final.endsWith('ng') ? 'ng' : syl.final.endsWith('n') ? 'n' : '';
  const want = v.tone === '入' ? '' : NG_GROUPS.has(v.group) ? 'ng' : N_GROUPS.has(v.group) ? 'n' : '';
  if (coda === want) score += 2;
  const finals = (GROUP_FINALS[v.group] ?? ['', ''])[v.tone === '入' ? 1 : 0].split(' ');
  if (finals.includes(syl.final)) score += 1;
  return score;
}
