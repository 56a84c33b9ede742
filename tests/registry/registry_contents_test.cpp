// What scripts find in the host's binding: the registry's modules, classes
// and members listed against what is bound, and the error texts of wrong
// arguments for each kind of member.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/lua/context.h"
#include "platform/lua/lua_fixture.h"
#include "startup/host_setup.h"

namespace Game {
namespace {

using gh::lua::ApiClass;
using gh::lua::ApiMember;
using gh::lua::MemberKind;

// Goes through BindHostLua, the host's own entry point, where the other registry tests call
// LuaBinder::Bind directly. The catalogue filled by it is what the tests compare with their lists.
class RegistryContents : public gh::lua::testing::LuaTest {
 protected:
  // Stores the world under its registry key before binding, so both tests see a complete binding
  // with a world behind it.
  RegistryContents() {
    lua_pushlightuserdata(L, &world_);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    BindHostLua(state_);
  }
  gh::World world_;
};

// A member as the registry lists it: "Name" (a function), "Name r" or
// "Name rw" (a property or event), "New" (a constructor), "Name =" (a value).
std::string Problem(const ApiClass& cls, const std::string& entry) {
  // Splits the entry at blanks: "ZOrder r" gives name "ZOrder" and access "r", while "Get" leaves
  // access empty. The result is an empty string when the entry matches and otherwise a sentence
  // for the failure message, so callers compare it with "".
  std::istringstream in(entry);
  std::string name, access;
  in >> name >> access;
  // The lookup is by name in this class's own catalogue entry. A missing member ends the check,
  // since the tests below all read m.
  const ApiMember* m = cls.Find(name);
  if (!m) return "no member " + name;
  // Events count as properties here because scripts read and assign them by name in the same way,
  // whether they belong to an object or to the class.
  const bool property = m->kind == MemberKind::Property || m->kind == MemberKind::StaticProperty ||
                        m->kind == MemberKind::Event || m->kind == MemberKind::StaticEvent;
  // An event is taken as writable whatever its flag says, so it has to be listed as "rw";
  // "OnMessageReceived r" would be reported as writable.
  const bool writable =
      m->writable || m->kind == MemberKind::Event || m->kind == MemberKind::StaticEvent;
  // A class may make its objects with a "New" of its own (Game.UIToast).
  if (name == "New")
    return m->kind == MemberKind::Constructor || m->kind == MemberKind::Function
               ? ""
               : "New is no constructor";
  // Checked before the property test, because a constant is neither a function nor a property and
  // would otherwise be reported as "no property".
  if (access == "=") return m->kind == MemberKind::Constant ? "" : name + " is no value";
  // A bare name stands for a function. A property listed without its access therefore fails here
  // with "is no function", which usually means that the "r" or "rw" was forgotten.
  if (access.empty()) return m->kind == MemberKind::Function ? "" : name + " is no function";
  if (!property) return name + " is no property";
  // Compares both ways: "r" on a writable member and "rw" on a read-only one are both reported,
  // and the text states what the binding has, not what the list wanted. Any access other than "rw"
  // is treated as read-only.
  if ((access == "rw") != writable) return name + (writable ? " is writable" : " is read-only");
  return "";
}

// The list is a minimum: classes and members that are bound but not listed are not reported.
// Removing or renaming a listed one, changing its kind or its access, or giving the class another
// base makes the test fail.
TEST_F(RegistryContents, EveryClassAndMemberOfTheRegistryIsBound) {
  // One class with its direct base and its members in the notation that Problem reads.
  struct Entry {
    const char* cls;
    const char* base;  // "" when it has none
    std::vector<std::string> members;
  };
  // Names are the full ones scripts use. Bases are direct ones only, so a chain is spread over
  // several entries: Game.Billiards.BilliardsGame names its injectable base, that one names
  // Game.InjectableScript, and that one Engine.Behaviour. Members are listed where they are
  // declared, for example name, width and height at Engine.Texture. An entry with no members, such
  // as Engine.TrackedReference, still checks that the class exists and has the stated base.
  const std::vector<Entry> registry = {
      {"ClickEvent",
       "Engine.Behaviour",
       {"Get", "InvokeClick", "InvokeDoubleClick", "onClick rw", "onDoubleClick rw",
        "onLongPress rw", "onDrag rw", "onMouseDown rw", "onMouseUp rw", "doubleClickTime rw",
        "longPressTime rw"}},
      {"Game.HttpSetting",
       "",
       {"SetDefaultRequestUrl", "AddDefaultHeader", "ModifyDefaultHeader", "SetDefaultHeader",
        "DeleteDefaultHeader", "GetDefaultHeaders", "DefaultHeaders rw", "DefaultRequestUrl rw"}},
      {"Game.HttpErrorCode",
       "",
       {"Timeout =", "URLError =", "NetError =", "HttpError =", "DecodeError =", "Success =",
        "IntToEnum"}},
      {"Game.GameHttpLua", "", {"Post", "Get"}},
      {"Game.GameSocket",
       "",
       {"StartSocket", "Connect", "Reconnect", "SendMessage", "Disconnect", "DisconnectAll",
        "OnSocketConnect rw", "OnSocketDisconnect rw", "OnMessageReceived rw"}},
      {"Game.PlayerPrefsEncrypt",
       "",
       {"SetInt", "GetInt", "SetBool", "GetBool", "SetUInt", "GetUInt", "SetLong", "GetLong",
        "SetULong", "GetULong", "SetFloat", "GetFloat", "SetString", "GetString", "HasKey",
        "DeleteKey", "DeleteAll", "Save"}},
      {"Game.Utils",
       "",
       {"ConvertStringToBytes", "ConvertBytesToString", "FormatDate", "NowMilliSecond",
        "DownloadFile", "Vibrate", "GetDeviceUniqueId", "StartGameScene", "StopGameScene"}},
      {"Game.Events",
       "",
       {"DispatchUIEvent", "DispatchGlobalEvent", "DispatchGlobalAction", "AddGlobalEventListener",
        "RemoveGlobalEventListener"}},
      {"Game.GameLanguage",
       "",
       {"GetCurrentLanguageFlag", "Get", "CurrentLanguage rw", "IsRightToLeft r"}},
      {"Game.FruitMachineHelper",
       "",
       {"New", "SlotsListItemRunning rw", "RandomArea rw", "ListItemRenderer r"}},
      {"Game.FeedbackHelper",
       "",
       {"CheckPermission", "RequestPermission", "CanOpenSettings", "OpenSettings", "ChooseOnePhoto",
        "ChoosePhoto", "GetPhotoUrl", "PackImageUploadData"}},
      {"Game.SoundManager",
       "",
       {"GetInstance", "SetMusicEnable", "SetSoundEnable", "SetMusicVolume", "SetSoundVolume",
        "PauseMusic", "ResumeMusic", "PlayMusic", "PlaySound", "PlaySoundMutex", "RandomPlaySound",
        "RandomPlaySoundMutex", "PrepareANASounds", "PlaySoundANA"}},
      {"Game.AssetBundleCache",
       "",
       {"New", "AddAssetBundles", "AddAsyncAssetBundles", "RemoveAssetBundle", "ClearAll",
        "TotalCount r", "LoadedCount r"}},
      {"Game.FishPathConfig",
       "",
       {"CheckVersion", "StartPush", "PushData", "EndPush", "GetPath", "ALLPaths r",
        "ALLPaths3V r"}},
      {"Game.FarmFactory",
       "",
       {"ReturnGameObject", "SetEnable", "PrepareFish", "PrepareBullet", "PrepareGun", "CreateFarm",
        "CreateFish", "CreateBullet", "CreateGun", "CreateMask", "CreateFishModel", "CreateBottom",
        "CreateEffect", "ClearAll", "Return"}},
      {"Game.FishScript",
       "Game.InjectableScript_Game_IFish_Game_Fishes_FishDefault",
       {"SetSpeedScale", "SetFishPath",     "SetPassTime",      "SetLifeTime",
        "SetZOrder",     "SetLockMark",     "SetText",          "SetIcon",
        "Dead",          "Remove",          "CheckOutOfScreen", "IsOutOfBox",
        "RigidBody r",   "FishColliders r", "FishModel r",      "Position r",
        "AimPoint r",    "ScreenPoint r",   "ZOrder r",         "IsDead r",
        "SpeedScale r",  "Color rw"}},
      {"Game.BulletScript",
       "Game.InjectableScript_Game_IBullet_Game_Bullets_BulletDefault",
       {"SetSpeed", "Remove", "RigidBody r", "ScreenPoint r"}},
      {"Game.FarmScript",
       "Game.InjectableScript_Game_IFarm_Game_Farms_FarmDefault",
       {"SetTimeOffset",    "CalculateScreenPoint",
        "SetFishFlip",      "Shake",
        "SetBottom",        "ChangeBottom",
        "SetSeats",         "SetGun",
        "FireBullet",       "SetFishPauseSwim",
        "isFishPauseSwim",  "CreateFish",
        "ShowEffect",       "LockFish",
        "LockDirectFish",   "ClearLockFish",
        "ClearAll",         "Destroy",
        "NowMilliSecond r", "NowMilliSecondD r",
        "NowL r",           "NowD r"}},
      {"Game.GunScript",
       "Game.InjectableScript_Game_IGun_Game_Guns_GunDefault",
       {"Animation rw", "FireRadius rw"}},
      {"Game.PokerUtils",
       "",
       {"FindHitTargetIndexInList", "SelectMultiInList", "GetAllSelectedItemInList",
        "ShowCardListEasingAnimation"}},
      {"Game.LuaHelper", "", {"GetTouchScreenPoint", "GetTouchLocation", "ScreenToLocal"}},
      {"Game.UIToast", "UI.ToastLabel", {"New"}},
      {"Game.InjectableScript_Game_Billiards_IBilliardsGame_Game_Billiards_BilliardsGameDefault",
       "Game.InjectableScript",
       {"DelegateTypeName rw"}},
      {"Game.InjectableScript", "Engine.Behaviour", {"CallLua", "SetLuaPeer"}},
      // The engine's and the UI toolkit's classes that have bases or are easy to miss.
      {"Engine.Texture",
       "",
       {"name r", "width r", "height r", "filterMode rw", "wrapMode rw", "wrapModeU rw",
        "wrapModeV rw", "anisoLevel rw"}},
      {"Engine.Texture2D",
       "Engine.Texture",
       {"New", "name rw", "format r", "GetPixel", "SetPixel", "GetPixels", "SetPixels",
        "GetPixelBilinear", "GetRawTextureData", "LoadRawTextureData", "Apply", "Reinitialize"}},
      {"Engine.RenderTexture",
       "Engine.Texture",
       {"New", "GetTemporary", "ReleaseTemporary", "Create", "Release", "IsCreated", "depth r"}},
      {"Engine.Shader", "", {"Find", "name r", "isSupported r"}},
      {"Engine.Material", "", {"New", "shader rw", "mainTexture rw"}},
      {"Engine.TrackedReference", "", {}},
      {"Engine.AnimationState",
       "Engine.TrackedReference",
       {"name r", "time rw", "normalizedTime rw", "speed rw", "length r", "weight rw", "enabled rw",
        "wrapMode rw"}},
      {"Engine.Animation",
       "Engine.Behaviour",
       {"Play", "Stop", "CrossFade", "Blend", "Rewind", "IsPlaying", "GetState", "AddClip",
        "GetClipCount", "isPlaying r", "clip rw", "wrapMode rw"}},
      {"Engine.Animator",
       "Engine.Behaviour",
       {"Play", "CrossFade", "CrossFadeInFixedTime", "SetTrigger", "ResetTrigger", "SetBool",
        "GetBool", "SetFloat", "GetFloat", "SetInteger", "GetInteger",
        "GetCurrentAnimatorStateInfo", "GetNextAnimatorStateInfo", "IsInTransition", "speed rw"}},
      {"Engine.Resources",
       "",
       {"Load", "LoadAll", "LoadAsync", "UnloadAsset", "UnloadUnusedAssets"}},
      {"Engine.ResourceRequest", "Engine.AsyncOperation", {"asset r"}},
      {"UI.Utils.HtmlButton", "", {"CLICK_EVENT =", "resource rw", "Create"}},
      {"Game.Billiards.BilliardsGame",
       "Game.InjectableScript_Game_Billiards_IBilliardsGame_Game_Billiards_BilliardsGameDefault",
       {"CreateBilliardsGame", "Instance r", "ResetGame", "HitBall", "AddBallState"}},
  };
  const gh::lua::Catalogue& catalogue = state_.context().catalogue();
  for (const Entry& e : registry) {
    // Adds the class name to each failure in this round of the loop, since a member's name alone,
    // such as "New" or "Play", occurs in several classes.
    SCOPED_TRACE(e.cls);
    const ApiClass* cls = catalogue.FindClass(e.cls);
    // Has to be an ASSERT: the next line dereferences cls. It ends the whole test, so classes
    // further down the list are not checked until this one is bound.
    ASSERT_TRUE(cls) << e.cls << " is not bound";
    // Null for a class without a base, which is turned into "" to match the list.
    const gh::lua::ClassInfo* base = cls->info->base;
    EXPECT_EQ(base ? base->DisplayName() : "", e.base);
    // EXPECT lets the loop go on, so one run reports the wrong members of a class together, each
    // with the sentence from Problem.
    for (const std::string& member : e.members) EXPECT_EQ(Problem(*cls, member), "") << member;
  }
}

// The standard texts for arguments that fit no overload of a function, a
// method or a constructor, and what other misuses say.
TEST_F(RegistryContents, WrongArgumentsRaiseTheStandardTexts) {
  // ClickEvent.Get in the property case needs a live object. It belongs to world_, and the script
  // reaches it through the global go.
  gh::GameObject& go = world_.CreateGameObject("clicker");
  gh::lua::Push(L, &go);
  lua_setglobal(L, "go");
  // A snippet to run and a part of the error text it has to raise.
  struct Case {
    const char* code;
    const char* error;
  };
  // Functions and methods share one text with the full dotted name, also when the call was written
  // with a colon, as for SoundManager. Constructors say "ctor method" instead, including
  // UIToast.New. 3e9 is above the largest 32-bit integer, 2147483647, so SetInt refuses it rather
  // than wrapping it round. A property reports the expected and the given type. For the two
  // read-only properties only the member's name is required, so the rest of that message may
  // change freely.
  const Case cases[] = {
      // Static functions with overloads.
      {"Game.GameSocket.SendMessage({})",
       "invalid arguments to method: Game.GameSocket.SendMessage"},
      {"Game.GameSocket.Connect(1, 2, 3, 4)",
       "invalid arguments to method: Game.GameSocket.Connect"},
      {"Game.FarmFactory.Return(1)", "invalid arguments to method: Game.FarmFactory.Return"},
      // Methods with overloads.
      {"Game.SoundManager.GetInstance():SetSoundVolume('loud')",
       "invalid arguments to method: Game.SoundManager.SetSoundVolume"},
      {"Tweening.Tweens.Kill(1)", "invalid arguments to method: Tweening.Tweens.Kill"},
      // Integer parameters out of range, also without overloads.
      {"Game.PlayerPrefsEncrypt.SetInt('k', 3e9)",
       "invalid arguments to method: Game.PlayerPrefsEncrypt.SetInt"},
      // Properties of the wrong type.
      {"ClickEvent.Get(go).doubleClickTime = 'slow'", "number expected, got string"},
      // Constructors.
      {"Game.FruitMachineHelper.New('x')",
       "invalid arguments to ctor method: Game.FruitMachineHelper.New"},
      {"Game.UIToast.New(1)", "invalid arguments to ctor method: Game.UIToast.New"},
      {"Game.AssetBundleCache.New(1, 2)",
       "invalid arguments to ctor method: Game.AssetBundleCache.New"},
      {"System.IO.MemoryStream.New({})",
       "invalid arguments to ctor method: System.IO.MemoryStream.New"},
      {"System.Collections.Generic.KeyValuePair_string_string.New('k')",
       "invalid arguments to ctor method: "
       "System.Collections.Generic.KeyValuePair_string_string.New"},
      // Read-only properties and unknown fields.
      {"Game.FarmScript.NowL = 1", "NowL"},
      {"Engine.Camera.main = 1", "main"},
  };
  // The cases share one Lua state and run in order, so a snippet added here should not leave
  // behind globals that later ones depend on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A substring match, because the raised text may carry more around it, such as a position in
    // the script.
    EXPECT_THAT(ErrorOf(c.code), gh::lua::testing::HasSubstr(c.error));
  }
}

}  // namespace
}  // namespace Game
