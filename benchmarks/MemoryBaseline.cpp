/*
 * Measures the memory that the system DLLs, a window, Vulkan and Direct2D cost in a program that
 * does nothing else. main runs the steps in a fixed order: COM and OLE, the DLLs, a window,
 * Vulkan, then Direct2D, DirectWrite and WIC. MemorySteps::note is called after each step and
 * prints the working set and private bytes, plus the growth since the previous note. Nothing
 * created is released, so each row includes everything made before it. A Vulkan failure ends the
 * program with 1; otherwise it prints the peak working set.
 */
#include <windows.h>

#include <d2d1_1.h>
#include <dwrite_3.h>
#include <psapi.h>
#include <vulkan/vulkan.h>
#include <wincodec.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "MemorySteps.h"
#include "shaders/MemoryBaseline_cs.h"

// What the system's DLLs and the Vulkan driver cost in a program of nothing else: the working set
// and private bytes after each step, to set beside export_benchmark's start-up steps.
//   tools/wine-run --prefix build/wine-bench build/bin/memory_baseline.exe
namespace {

// The system DLLs the program imports or loads at start-up.
void loadProgramLibraries()
{
    // Each name is loaded in turn; a failure is printed and the loop continues, so later rows then
    // lack that DLL.
    for (const wchar_t* name :
         {L"bcrypt.dll", L"comctl32.dll", L"comdlg32.dll", L"d2d1.dll", L"dwmapi.dll", L"dwrite.dll", L"gdi32.dll",
          L"imm32.dll", L"msacm32.dll", L"msvfw32.dll", L"oleaut32.dll", L"propsys.dll", L"shell32.dll", L"shlwapi.dll",
          L"user32.dll", L"winmm.dll", L"windowscodecs.dll"}) {
        if (::LoadLibraryW(name) == nullptr) {
            std::printf("could not load %ls\n", name);
        }
    }
}

// Registers a class that uses DefWindowProcW, then creates and shows a 640×480 window.
HWND showWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"MemoryBaseline";
    ::RegisterClassW(&windowClass);
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"baseline", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
    ::ShowWindow(window, SW_SHOW);
    MSG message;
    // PeekMessageW returns at once when the queue is empty, so this handles only the messages
    // already queued and then returns.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::DispatchMessageW(&message);
    }
    return window;
}

// An instance, a device as the program asks for it, and one compute pipeline, then a second one.
bool startVulkan(MemorySteps& steps)
{
    // The loader is loaded at run time; if it is missing, main returns 1 before any Direct2D step.
    HMODULE library = ::LoadLibraryW(L"vulkan-1.dll");
    if (library == nullptr) {
        std::printf("no vulkan-1.dll\n");
        return false;
    }
    const auto getInstanceProc =
        reinterpret_cast<PFN_vkGetInstanceProcAddr>(::GetProcAddress(library, "vkGetInstanceProcAddr"));
    // vkCreateInstance is a global command, so it is looked up with a null instance.
    const auto createInstance = reinterpret_cast<PFN_vkCreateInstance>(getInstanceProc(nullptr, "vkCreateInstance"));
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instanceInfo.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (createInstance(&instanceInfo, nullptr, &instance) != VK_SUCCESS) {
        std::printf("vkCreateInstance failed\n");
        return false;
    }
    steps.note("a Vulkan instance");
// For example, BASELINE_VK(vkCreateDevice) declares a const vkCreateDevice of type
// PFN_vkCreateDevice, fetched by name from this instance.
#define BASELINE_VK(name) const auto name = reinterpret_cast<PFN_##name>(getInstanceProc(instance, #name))
    BASELINE_VK(vkEnumeratePhysicalDevices);
    BASELINE_VK(vkCreateDevice);
    BASELINE_VK(vkGetDeviceProcAddr);
    // count starts at 1, so only the first physical device is returned and used.
    uint32_t count = 1;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    vkEnumeratePhysicalDevices(instance, &count, &physical);
    const float priority = 1.0f;
    // queueFamilyIndex stays 0 from value-initialisation, so the single queue comes from the first
    // family.
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    // enabledExtensionCount below must stay 2 to match this array.
    const char* extensions[] = {VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME, VK_EXT_ROBUSTNESS_2_EXTENSION_NAME};
    VkPhysicalDeviceRobustness2FeaturesEXT robustness{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT};
    robustness.robustImageAccess2 = VK_TRUE;
    robustness.robustBufferAccess2 = VK_TRUE;
    robustness.nullDescriptor = VK_TRUE;
    // Features come through the pNext chain (deviceInfo, then features, then robustness), so
    // pEnabledFeatures stays null.
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features.pNext = &robustness;
    features.features.robustBufferAccess = VK_TRUE;
    VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    deviceInfo.pNext = &features;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = 2;
    deviceInfo.ppEnabledExtensionNames = extensions;
    VkDevice device = VK_NULL_HANDLE;
    if (vkCreateDevice(physical, &deviceInfo, nullptr, &device) != VK_SUCCESS) {
        std::printf("vkCreateDevice failed\n");
        return false;
    }
    steps.note("a Vulkan device");
// Same pattern as BASELINE_VK, but the functions are fetched from the device.
#define BASELINE_VK_DEVICE(name) const auto name = reinterpret_cast<PFN_##name>(vkGetDeviceProcAddr(device, #name))
    BASELINE_VK_DEVICE(vkCreateShaderModule);
    BASELINE_VK_DEVICE(vkCreateDescriptorSetLayout);
    BASELINE_VK_DEVICE(vkCreatePipelineLayout);
    BASELINE_VK_DEVICE(vkCreateComputePipelines);
    VkShaderModuleCreateInfo moduleInfo{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // codeSize is in bytes, taken from the size of the included array.
    moduleInfo.codeSize = sizeof(MemoryBaseline_cs);
    moduleInfo.pCode = MemoryBaseline_cs;
    VkShaderModule module = VK_NULL_HANDLE;
    vkCreateShaderModule(device, &moduleInfo, nullptr, &module);
    // register(u0) is binding 32 (see cmake/Shaders.cmake).
    VkDescriptorSetLayoutBinding binding{};
    binding.binding = 32;
    binding.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    binding.descriptorCount = 1;
    binding.stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
    VkDescriptorSetLayoutCreateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    setInfo.bindingCount = 1;
    setInfo.pBindings = &binding;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &setLayout);
    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &setLayout;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    vkCreatePipelineLayout(device, &layoutInfo, nullptr, &layout);
    VkComputePipelineCreateInfo pipelineInfo{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    pipelineInfo.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    pipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    pipelineInfo.stage.module = module;
    pipelineInfo.stage.pName = "main";
    pipelineInfo.layout = layout;
    VkPipeline pipelines[2] = {};
    vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &pipelines[0]);
    steps.note("a compute pipeline");
    // The same create info again, so the next row shows what one more pipeline of the same shader
    // adds after the first.
    vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &pipelines[1]);
    steps.note("a second one");
    return true;
}

// Each note is printed even when a creation failed, so that row then shows only what the failed
// call cost.
void startDirect2D(HWND window, MemorySteps& steps)
{
    ID2D1Factory1* direct2D = nullptr;
    ::D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), nullptr,
                        reinterpret_cast<void**>(&direct2D));
    steps.note("a Direct2D factory");
    IDWriteFactory4* write = nullptr;
    ::DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory4), reinterpret_cast<IUnknown**>(&write));
    steps.note("a DirectWrite factory");
    IDWriteFontCollection1* fonts = nullptr;
    // Skipped when the DirectWrite factory could not be made; the next row is still printed.
    if (write != nullptr) {
        write->GetSystemFontCollection(FALSE, &fonts, FALSE);
    }
    steps.note("the system font collection");
    IWICImagingFactory* imaging = nullptr;
    ::CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&imaging));
    steps.note("a WIC factory");
    // The program's windows draw through targets like this one.
    ID2D1HwndRenderTarget* target = nullptr;
    if (direct2D != nullptr) {
        // The target is created only if the factory exists, and drawn once (cleared) so its
        // drawing resources exist before the note.
        direct2D->CreateHwndRenderTarget(D2D1::RenderTargetProperties(), D2D1::HwndRenderTargetProperties(window),
                                         &target);
    }
    if (target != nullptr) {
        target->BeginDraw();
        target->Clear(D2D1::ColorF(0.2f, 0.3f, 0.4f));
        target->EndDraw();
    }
    steps.note("a Direct2D window target drawn");
}

} // namespace

int main()
{
    MemorySteps steps;
    steps.note("the program's start");
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ::OleInitialize(nullptr);
    // COM is initialised here, before the WIC factory needs it in startDirect2D.
    steps.note("COM and OLE");
    loadProgramLibraries();
    steps.note("the program's system DLLs");
    HWND window = showWindow();
    steps.note("a window shown");
    if (!startVulkan(steps)) {
        return 1;
    }
    startDirect2D(window, steps);
    // The peak covers the whole run, including any rise between notes that the rows miss.
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    std::printf("peak working set: %.1f MB\n", megabytes(counters.PeakWorkingSetSize));
    return 0;
}
